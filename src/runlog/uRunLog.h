#pragma once

#include "uRecords.h"

#include <QObject>

#include <vector>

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
    // The end of a run: its log row and, with storeStatus (a one-time plan), the outcome as the plan's status,
    // written together. What the database refuses (a lock held past the busy wait, a full disk, a read-only
    // file) is kept in order and written by WritePending; the first refusal is shown. Does not refresh the list.
    // reason says why a run failed (the player's text, naming the file); it shows in the log's 原因 column.
    void LogRun(const TPlanRecord& plan, const QString& outcome, bool storeStatus, const QString& reason = {});
    // Writes what was kept, oldest first, in one transaction; true when nothing is left to write.
    bool WritePending();
    int PendingCount() const { return static_cast<int>(FPending.size()); }
    // Whether the last write or check went through. CheckWritable tries a write that is rolled back, so that a
    // database that cannot keep the log is known before the first run ends.
    bool Writable() const { return FWritable; }
    bool CheckWritable();
    void ShowLog(bool today);
    void DeleteAllLog();

    const QString& LogTip() const { return FLogTip; }

signals:
    void LogTipChanged(const QString& text);
    // Writable() or PendingCount() changed.
    void WriteStateChanged();

private:
    struct TPendingRun {
        QString CreateTime;
        TPlanRecord Plan;
        QString Outcome;
        bool StoreStatus = false;
        QString Reason;
    };
    void SetWritable(bool writable, const QString& error);

    TVirtualTreeAdapter& FLogAdapter;
    const TClock& FClock;
    QString FLogTip = kTodayTip;
    std::vector<TPendingRun> FPending;
    bool FWritable = true;
};
