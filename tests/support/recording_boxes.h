#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "app/message_boxes.h"

namespace sorvelle::testing {

struct ShownBox {
    BoxKind kind;
    QString title;
    QString text;
    QString informative;  // the second paragraph, empty for none
};

// Records every box instead of showing it; `on_show` runs while the box
// would be open, so a test can look at the window at that moment.
class RecordingBoxes final : public MessageBoxes {
public:
    void show(QWidget*, BoxKind kind, const QString& text, const QString& informative) override {
        shown.push_back({kind, box_title(kind), text, informative});
        if (on_show) {
            on_show(shown.back());
        }
    }

    std::vector<ShownBox> shown;
    std::function<void(const ShownBox&)> on_show;
};

}  // namespace sorvelle::testing
