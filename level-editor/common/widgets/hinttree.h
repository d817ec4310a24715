#pragma once
// The template trees' control: a tree view whose tool tip is the text its owner gives for the
// node under the mouse.
#include "level-editor/common/widgets/tree2view.h"

#include <functional>
#include <string>

namespace vantor {

class THintTree : public TTree2View {
    Q_OBJECT
public:
    explicit THintTree(QWidget* parent = nullptr);

    // The hint of a node; an empty text shows no tip.
    std::function<std::string(TTree2Node* node)> OnGetHint;
    // The hint for the point in client coordinates (empty without a node there).
    std::string HintAt(int x, int y) const;

protected:
    bool viewportEvent(QEvent* event) override;
};

} // namespace vantor
