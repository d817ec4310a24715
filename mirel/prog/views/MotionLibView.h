#pragma once
// The motion library page: track files (".jtr") applied to the model's objects.
#include "mirel/prog/views/ModelLibView.h"

namespace mirel {

class TMotionLibViewer : public TLibraryViewer {
    Q_OBJECT
public:
    explicit TMotionLibViewer(QWidget* parent = nullptr);
    ~TMotionLibViewer() override;
    bool IsLibraryFile(const std::string& name) const override;

protected:
    void UseFile(const std::string& file) override;
};

extern TMotionLibViewer* MotionLibViewer;

} // namespace mirel
