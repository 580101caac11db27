#pragma once

#include "ufrmEditMaster.h"

class QDateEdit;

// The editor of one-time plans: a name and the day to play; never a date range.
class TfrmEditOnce : public TfrmEditMaster {
    Q_OBJECT

public:
    TfrmEditOnce(TEditorContext& context, QWidget* mainWindow);

protected:
    bool CheckNameAndDate() override;
    bool LoadPlan(const TPlanRecord& plan) override;

private:
    QLabel* lbl4 = nullptr;
    QDateEdit* deDate = nullptr;
};
