#pragma once

// Form1, "Create batch": the run's inputs, the remembered folders and choices, and the run itself.

#include <QWidget>
#include <memory>

#include "batch/batch_job.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace tervanta {

class DesktopServices;
class Form2;
class SettingsStore;
struct SettingKey;

class Form1 : public QWidget {
    Q_OBJECT

public:
    Form1(SettingsStore& store, DesktopServices& desktop);
    ~Form1() override;

    // The AOI window while it is loaded, shown or hidden; nullptr before its first use and after
    // its close box.
    Form2* aoiWindow() const { return aoiWindow_.get(); }

private slots:
    void Form_Load();
    void optGeogr_Click();
    void optAlbers_Click();
    void optSin_Click();
    void cmbImgType_Click();
    void chkStack_Click();
    void cmdBrowseMRT_Click();
    void cmdBrowseFWToolsDir_Click();
    void cmdBrowseSourceDir_Click();
    void cmdAOI_Click();
    void start_Click();
    void Label2_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();
    void ArrangeControls();
    void SetFocusOrder();
    void ConnectHandlers();
    void ApplyProduct(const ProductSpec& product);
    void BrowseForTool(const QString& filter, QLineEdit* field, const SettingKey& setting);
    Projection SelectedProjection() const;
    Form2& LoadAoiWindow();
    void UnloadAoiWindow();
    void RefreshAoiStatus();
    void FillJob();

    SettingsStore& store_;
    DesktopServices& desktop_;
    BatchJob job_;
    // The product last applied: its band count and SDS name are what a run reads.
    const ProductSpec* appliedProduct_ = nullptr;
    std::unique_ptr<Form2> aoiWindow_;

    QLabel* Label3;
    QLineEdit* txtMRTDir;
    QToolButton* cmdBrowseMRT;
    QLabel* Label1;
    QLineEdit* txtSourceDir;
    QToolButton* cmdBrowseSourceDir;
    QLabel* Label7;
    QLineEdit* txtFWToolsDir;
    QToolButton* cmdBrowseFWToolsDir;
    QRadioButton* optGeogr;
    QRadioButton* optAlbers;
    QRadioButton* optSin;
    QPushButton* cmdAOI;
    QLabel* lblAOI;
    QLabel* Label4;
    QComboBox* cmbRes;
    QLabel* Label5;
    QComboBox* cmbImgType;
    QLabel* Label6;
    QLineEdit* txtBands;
    QCheckBox* chkStack;
    QCheckBox* chkRemoveParams;
    QCheckBox* chkRemoveBands;
    QPushButton* start;
    QLabel* Label2;
};

}  // namespace tervanta
