#pragma once

#include "ReportTemplate.h"

#include <QTableWidget>
#include <functional>

class DesignerDocument;
class Prompter;
struct ReportInput;

// The property grid: the selected objects' properties (the first selected shows its values, a
// change applies to all of them), or, with no object selected, the current band's options and the
// report's. Every change is one undo step of the document.
class PropertyPanel : public QTableWidget
{
    Q_OBJECT

public:
    PropertyPanel(DesignerDocument &document, const ReportInput &sample, Prompter &prompter,
                  QWidget *parent = nullptr);

    // The editor of a property by its key ("x", "text", "fontSize", "bandHeight", ...); its
    // objectName is "prop_" + key.
    QWidget *editor(const QString &key) const;
    // Opens the expression editor for a text-like property of the selection.
    void editExpression(const QString &key);

Q_SIGNALS:
    void pageSetupRequested();

private:
    struct Row
    {
        QString key;
        QWidget *editor;
        std::function<void()> load;
    };
    using ObjectGet = std::function<QVariant(const ReportObject &)>;
    using ObjectSet = std::function<void(ReportObject &, const QVariant &)>;
    using BandGet = std::function<QVariant(const ReportBand &)>;
    using BandSet = std::function<void(ReportBand &, const QVariant &)>;

    enum class Editor
    {
        Line,
        Expression,     // a line with a button that opens the expression editor, [..] texts
        BareExpression, // the same for one expression without brackets
        Number,
        SignedNumber,
        Check,
        Choice,
        EditableChoice,
        Color,
        OptionalColor
    };

    void refresh();
    QString signature() const;
    void rebuild();
    void loadValues();

    void addSection(const QString &caption);
    void addRow(const QString &caption, const QString &key, QWidget *editor,
                std::function<void()> load);
    void addEditorRow(const QString &caption, const QString &key, Editor type,
                      const std::function<QVariant()> &get,
                      const std::function<void(const QVariant &)> &set,
                      const QStringList &choices = {});
    void addObjectRow(const QString &caption, const QString &key, Editor type, const ObjectGet &get,
                      const ObjectSet &set, const QStringList &choices = {});
    void addBandRow(const QString &caption, const QString &key, Editor type, const BandGet &get,
                    const BandSet &set, const QStringList &choices = {});
    void addButtonRow(const QString &caption, const QString &key, const QString &text,
                      std::function<void()> action);
    void addBorderSidesRow();

    void buildObjectRows();
    void buildBandRows();
    void buildReportRows();

    void applyToObjects(const QString &text, const std::function<void(ReportObject &)> &change);
    void loadImage();
    const ReportObject *firstObject() const;
    bool allOfKind(ReportObjectKind kind) const;
    bool anyLine() const;

    DesignerDocument &m_document;
    const ReportInput &m_sample;
    Prompter &m_prompter;
    QVector<Row> m_rows;
    QString m_signature;
};
