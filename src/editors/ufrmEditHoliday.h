#pragma once

#include "uEditorContext.h"

#include <QString>
#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TVirtualTreeAdapter;

// The window in which a holiday is added or changed. A top-level window over the main window (its Qt child);
// created once, modeless, closing only hides it.
class TfrmEditHoliday : public QWidget {
    Q_OBJECT

public:
    TfrmEditHoliday(TEditorContext& context, QWidget* mainWindow);

    // Add mode: captions "添加: 排除节假日" and "添加"; the input of the last showing stays.
    void ShowAdd();
    // Edit mode with the holiday of the list's row; a date of the row that cannot be read is reported and
    // the editor stays closed with its input untouched.
    void ShowEdit(const TVirtualTreeAdapter& holidayList, int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    void SetCaptions(const QString& windowCaption, const QString& okCaption);

    bool CheckHolidayInput();
    bool HolidayNameExists(const QString& holidayName);
    bool InsertHoliday();
    bool UpdateHoliday(const QString& holidayId);
    bool LoadHoliday(const TVirtualTreeAdapter& holidayList, int row);
    void ClearInput();

    void btnOkClick();
    void btnCancelClick();

    TEditorContext& FContext;

    QString FHolidayId;
    QString FHolidayName;
    QString FHolidayStatus;
    QString FBeginDate;
    QString FEndDate;

    QLabel* lbl1 = nullptr;
    QLineEdit* edtHolidayName = nullptr;
    QLabel* lbl2 = nullptr;
    QDateEdit* deBeginDate = nullptr;
    QLabel* lbl3 = nullptr;
    QDateEdit* deEndDate = nullptr;
    QLabel* lblMsg = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};
