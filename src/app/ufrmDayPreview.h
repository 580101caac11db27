#pragma once

#include <QDate>
#include <QWidget>

class QDateEdit;
class QLabel;
class QTreeWidget;
class TClock;
class TSchedule;

// 播放预览: what will ring on a chosen day, worked out from the loaded lists with the scheduler's own due
// rules. A top-level window over the main window, created once, modeless; closing only hides it.
class TfrmDayPreview : public QWidget {
    Q_OBJECT

public:
    TfrmDayPreview(const TSchedule& schedule, const TClock& clock, QWidget* mainWindow);

    // Shows the window with the day (today when none is given) and brings it to the front.
    void ShowDay(QDate date = {});
    // Works the lists out again for the date shown (after a change of plans, holidays or workdays).
    void Refresh();

protected:
    // Escape closes the window, as in the editors.
    void keyPressEvent(QKeyEvent* event) override;

private:
    const TSchedule& FSchedule;
    const TClock& FClock;
    QDateEdit* deDay = nullptr;
    QLabel* lblDayNote = nullptr;
    QTreeWidget* vstDue = nullptr;
    QLabel* lblNotDue = nullptr;
    QTreeWidget* vstNotDue = nullptr;
};
