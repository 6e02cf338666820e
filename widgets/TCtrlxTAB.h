#pragma once
// Enter as Tab: while active, an Enter key press anywhere in the program moves the
// focus like Tab (Shift+Enter like Shift+Tab), except where Enter has a job of its
// own: an open drop-down list, a button, a multi-line text, an open calendar, a
// lookup dialog. The general data module owns the one instance and switches it from
// the company setting; some windows switch it off while they are active.

#include <QObject>

class TCtrlxTAB : public QObject {
    Q_OBJECT
public:
    explicit TCtrlxTAB(QObject *parent = nullptr);
    ~TCtrlxTAB() override;

    bool Activate() const { return m_active; }
    void SetActivate(bool on);

    // Whether Enter keeps its own meaning in `w` (the focused control).
    static bool EnterStays(QWidget *w);

    // Widgets that want Enter for themselves (a lookup combo whose list shows, an edit
    // that takes line breaks) set this dynamic property to true while they do.
    static constexpr const char *kKeepsEnterProperty = "bvKeepsEnter";
    // Set on lookup dialogs: Enter picks the row there.
    static constexpr const char *kLookupDialogProperty = "bvLookupDialog";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_active = false;
};
