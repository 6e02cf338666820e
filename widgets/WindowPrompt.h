#pragma once
// The program's answer to data::Prompt: modal message boxes with Spanish buttons and
// the progress window TFrmProgress. Installed once at start-up.

#include "data/Prompt.h"

class WindowPrompt : public data::Prompt {
public:
    data::Answer message(data::MessageKind kind, const QString &caption, const QString &text,
                         data::Buttons buttons) override;
    std::unique_ptr<data::Progress> beginProgress(const QString &title, int maximum) override;
};
