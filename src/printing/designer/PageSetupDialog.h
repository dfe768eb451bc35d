#pragma once

#include "ReportTemplate.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// Paper of a template: a preset or any custom size in millimetres, orientation, continuous
// forms, the preferred printer and copies, and the margin guides of the designer.
class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    struct Preset
    {
        QString caption;
        double width;
        double height;
        bool continuous;
    };
    static QVector<Preset> presets();

    explicit PageSetupDialog(const ReportPage &page, QWidget *parent = nullptr);

    ReportPage page() const;
    // Picks a preset (its index in presets()), as choosing it in the list does.
    void applyPreset(int index);

private:
    void syncPresetAndOrientation();
    void setLandscape(bool landscape);

    ReportPage m_page;
    QComboBox *m_preset;
    QDoubleSpinBox *m_width;
    QDoubleSpinBox *m_height;
    QRadioButton *m_portrait;
    QRadioButton *m_landscape;
    QCheckBox *m_continuous;
    QLineEdit *m_printer;
    QSpinBox *m_copies;
    QDoubleSpinBox *m_margins[4];
    bool m_syncing = false;
};
