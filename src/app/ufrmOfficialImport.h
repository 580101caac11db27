#pragma once

#include "uOfficialCalendar.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// A data file read and set against the database, ready for the preview.
struct TOfficialPreview {
    QString Error; // the file could not be read, or the database not
    TOfficialCalendar Calendar;
    std::vector<TOfficialRow> Rows; // every year of the file
};

// The preview of 导入法定节假日和调休…: what the import will write, what is there already and kept, and for each
// make-up workday the weekday whose timetable it follows, which the person may change. Nothing is written here;
// Rows() gives the rows of the chosen years once the person has said 导入.
class TfrmOfficialImport : public QDialog {
    Q_OBJECT

public:
    // Asks for another data file and reads it; nothing when the person cancelled or the file was refused (the
    // caller has said why).
    using TPicker = std::function<std::optional<TOfficialPreview>()>;

    TfrmOfficialImport(QWidget* parent, const QDate& today, TPicker pick);
    void SetPreview(TOfficialPreview preview);
    std::vector<TOfficialRow> Rows() const;

private:
    void FillYears();
    void FillTable();
    void UpdateSummary();

    QDate FToday;
    TPicker FPick;
    TOfficialPreview FPreview;
    std::vector<TOfficialRow> FShown; // the rows of the table, in its order
    QLabel* lblOfficialSource = nullptr;
    QComboBox* cbbOfficialYear = nullptr;
    QPushButton* btnOfficialOpen = nullptr;
    QTableWidget* tblOfficial = nullptr;
    QLabel* lblOfficialSummary = nullptr;
    QPushButton* btnOfficialImport = nullptr;
    QPushButton* btnOfficialCancel = nullptr;
};
