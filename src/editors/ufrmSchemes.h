#pragma once

#include "uEditorContext.h"
#include "uRecords.h"

#include <QWidget>

#include <vector>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// 作息方案: the timetable schemes with their status, range and number of plans, and the commands on them: 添加 and
// 修改 (from the name, status and range boxes), 删除方案 (asks first; its plans go with it), 复制方案 (disabled,
// with all its plans), 设为唯一启用的方案 and 移动计划到… (every plan of the scheme into another one). A top-level
// window over the main window, created once, modeless; closing only hides it. Each command says in the hint line
// what it did, or why it did nothing.
class TfrmSchemes : public QWidget {
    Q_OBJECT

public:
    TfrmSchemes(TEditorContext& context, QWidget* mainWindow);

    // Shows the window with the schemes read afresh, the scheme with this ID selected (the first without one).
    void ShowSchemes(const QString& schemeId = {});
    // Reads the schemes again, keeping the selected one.
    void Refresh();
    // The ID of the selected scheme; empty without one.
    QString SelectedScheme() const;
    void SelectScheme(const QString& schemeId);

    // The commands, as their buttons run them. Copy and move take their answer (the new name, the target's ID)
    // from the person through a small box unless one is given.
    void AddClick();
    void EditClick();
    void DeleteClick();
    void CopyClick(const QString& newName = {});
    void EnableOnlyClick();
    void MoveClick(const QString& targetId = {});

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CreateControls();
    void ConnectEvents();
    void LoadFields();
    // The scheme the boxes describe (ID: the selected one's).
    TSchemeRecord Fields() const;
    // The outcome of a command: its problem in the hint line, or done, and then everything shown again.
    void Done(const QString& problem, const QString& doneText, const QString& selectId);
    const TSchemeRecord* Selected() const;

    TEditorContext& FContext;
    std::vector<TSchemeRecord> FSchemes;
    std::vector<int> FPlanCounts;

    QTreeWidget* vstSchemes = nullptr;
    QLineEdit* edtSchemeName = nullptr;
    QCheckBox* chkSchemeEnabled = nullptr;
    QCheckBox* chkSchemeRange = nullptr;
    QDateEdit* deSchemeBegin = nullptr;
    QDateEdit* deSchemeEnd = nullptr;
    QPushButton* btnAddScheme = nullptr;
    QPushButton* btnEditScheme = nullptr;
    QPushButton* btnDeleteScheme = nullptr;
    QPushButton* btnCopyScheme = nullptr;
    QPushButton* btnEnableOnly = nullptr;
    QPushButton* btnMovePlans = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblMsg = nullptr;
};
