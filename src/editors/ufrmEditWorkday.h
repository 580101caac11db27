#pragma once

#include "uEditorContext.h"

#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TVirtualTreeAdapter;

// The window in which a make-up workday (调休上班日) is added or changed, built like the holiday editor:
// a top-level window over the main window, created once, modeless, closing only hides it.
class TfrmEditWorkday : public QWidget {
    Q_OBJECT

public:
    TfrmEditWorkday(TEditorContext& context, QWidget* mainWindow);

    // Add mode: captions "添加: 调休上班日" and "添加".
    void ShowAdd();
    // Edit mode with the workday of the list's row; an unreadable date or weekday is reported and the editor
    // stays closed.
    void ShowEdit(const TVirtualTreeAdapter& workdayList, int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    void SetCaptions(const QString& windowCaption, const QString& okCaption);

    bool CheckWorkdayInput();
    // Another stored workday (not the one being changed) lies on the chosen date.
    bool DateTaken();
    bool InsertWorkday();
    bool UpdateWorkday();
    bool LoadWorkday(const TVirtualTreeAdapter& workdayList, int row);

    void btnOkClick();

    TEditorContext& FContext;
    QString FWorkdayId;

    QLineEdit* edtWorkdayName = nullptr;
    QDateEdit* deWorkDate = nullptr;
    QComboBox* cbbAsWeekDay = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
