#pragma once

#include <QTemporaryDir>
#include <cstdlib>

namespace sorvelle::testing {

// For a test or benchmark program's main(), before the QApplication: the
// offscreen platform, and a HOME of its own for as long as the object lives,
// so that nothing ever reads or writes the user's real key file.
class OffscreenHome {
public:
    OffscreenHome() {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (home.isValid()) {
            setenv("HOME", home.path().toLocal8Bit().constData(), 1);
        }
    }

    bool valid() const { return home.isValid(); }

private:
    QTemporaryDir home;
};

}  // namespace sorvelle::testing
