#pragma once

#include "uRecords.h"

#include <QObject>

class TClock;
class TVirtualTreeAdapter;

// One log row per ended run, and the log list showing today's or all rows, newest first.
class TRunLog : public QObject {
    Q_OBJECT

public:
    static const QString kTodayTip;
    static const QString kAllTip;

    TRunLog(TVirtualTreeAdapter& logAdapter, const TClock& clock, QObject* parent = nullptr);

    // Writes one row for plan with the outcome; does not refresh the list.
    void AddLog(const TPlanRecord& plan, const QString& outcome);
    void ShowLog(bool today);
    void DeleteAllLog();

    const QString& LogTip() const { return FLogTip; }

signals:
    void LogTipChanged(const QString& text);

private:
    TVirtualTreeAdapter& FLogAdapter;
    const TClock& FClock;
    QString FLogTip = kTodayTip;
};
