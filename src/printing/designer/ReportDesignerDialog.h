#pragma once

#include "ReportInput.h"
#include "ReportTemplate.h"
#include "SelectionArranger.h"

#include <QDialog>

class DataFieldTree;
class DesignCanvas;
class DesignRuler;
class DesignerDocument;
class Prompter;
class PropertyPanel;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;

// The report designer, shown modally on a template file: the program writes the template to the
// file, runs the designer, and stores whatever the file holds afterwards. The designer's own save
// (Ctrl+S) writes that file; closing with unsaved changes asks whether to save them.
class ReportDesignerDialog : public QDialog
{
    Q_OBJECT

public:
    ReportDesignerDialog(const QString &path, const ReportInput &sample, Prompter &prompter,
                         QWidget *parent = nullptr);
    ~ReportDesignerDialog() override;

    // A new template: A4 with an empty page header, detail and page footer band.
    static ReportTemplate emptyTemplate();

    DesignerDocument &document() const { return *m_document; }
    DesignCanvas &canvas() const { return *m_canvas; }
    PropertyPanel &propertyPanel() const { return *m_panel; }
    DataFieldTree &dataTree() const { return *m_tree; }
    // Every action (tools included) by its object name, e.g. "actSave", "toolText".
    QAction *action(const QString &name) const;

    // Writes the template to the file; false (after telling the user) when it cannot be written.
    bool save();
    void copySelection();
    void paste();
    void deleteSelection();
    void addBand(ReportBandKind kind);
    void removeCurrentBand();
    void arrange(SelectionArranger::Operation operation);
    void bringToFront(bool front);
    void toggleLock();
    void pageSetup();
    void preview();

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void loadFile();
    void buildActions();
    void buildLayout();
    void updateActions();
    void updateTitle();
    void insertExpression(const QString &expression);
    void setZoomText(double zoom);

    QString m_path;
    ReportInput m_sample;
    Prompter &m_prompter;
    DesignerDocument *m_document;
    DesignCanvas *m_canvas;
    DesignRuler *m_hRuler;
    DesignRuler *m_vRuler;
    QScrollArea *m_scroll;
    DataFieldTree *m_tree;
    PropertyPanel *m_panel;
    QComboBox *m_zoomBox = nullptr;
    QLabel *m_status = nullptr;
    QActionGroup *m_tools = nullptr;
    QMenu *m_addBandMenu = nullptr;
    bool m_zoomChosen = false;
};
