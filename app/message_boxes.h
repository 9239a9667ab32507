#pragma once

#include <QString>

class QWidget;

namespace sorvelle {

enum class BoxKind { info, warning, error };

// The title every box of a kind carries: "Info", "Warning" or "Error".
QString box_title(BoxKind kind);

// Every message the program shows goes through this, so tests can record
// boxes instead of blocking on a modal dialog.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box and returns once the user has closed it. A non-empty
    // `informative` is a second paragraph under the text.
    virtual void show(QWidget* parent, BoxKind kind, const QString& text,
                      const QString& informative) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* parent, BoxKind kind, const QString& text,
              const QString& informative) override;
};

}  // namespace sorvelle
