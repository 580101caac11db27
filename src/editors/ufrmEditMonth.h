#pragma once

#include "ufrmEditMaster.h"

class QComboBox;

// The editor of monthly plans: a name and the day of the month.
class TfrmEditMonth : public TfrmEditMaster {
    Q_OBJECT

public:
    TfrmEditMonth(TEditorContext& context, QWidget* mainWindow);

protected:
    bool CheckNameAndDate() override;
    bool LoadPlan(const TPlanRecord& plan) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillDays();
    void cbbDayChange();
    // The hint for a day that shorter months lack (29 to 31), empty for the others.
    static QString ShortMonthsHint(int day);
    QString FShortMonthsHint;

    QLabel* lbl4 = nullptr;
    QLabel* lbl7 = nullptr;
    QComboBox* cbbDay = nullptr;
    QLabel* lbl8 = nullptr;
};
