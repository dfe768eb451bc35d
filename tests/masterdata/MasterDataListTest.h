#pragma once

#include "AppFixture.h"
#include "RecordSetModel.h"
#include "Tdm.h"

#include <QAbstractButton>
#include <QDialog>
#include <QSqlQuery>
#include <QWidget>
#include <functional>
#include <memory>

// What the tests of a master-data list and its entry window share: a fresh account set per test,
// the list under test, and steps run in the modal entry window the next action opens.
template <typename List, typename Entry> class MasterDataListTest : public QObject
{
protected:
    explicit MasterDataListTest(const char *codeField) : m_codeField(codeField) {}

    std::unique_ptr<AppFixture> fx;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<List> frm;
    bool m_entryRan = false;

    // False when the account set cannot be opened (the prompter holds why).
    bool openAccountSet()
    {
        fx = std::make_unique<AppFixture>();
        dm = std::make_unique<Tdm>(fx->session, *fx->settings);
        return dm->DataModuleCreate();
    }
    void closeAll()
    {
        frm.reset();
        dm.reset();
        fx.reset();
    }
    QString value(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q = dm->exec(sql, values);
        return q.next() ? q.value(0).toString().trimmed() : QStringLiteral("<none>");
    }
    QStringList shownCodes() const
    {
        QStringList out;
        for (int row = 0; row < frm->model()->rowCount(); ++row)
            out << frm->model()->text(row, QString::fromLatin1(m_codeField));
        return out;
    }
    void click(QWidget *window, const QString &name)
    {
        auto *b = window->findChild<QAbstractButton *>(name);
        QVERIFY2(b, qPrintable(name));
        b->click();
    }
    template <typename T> T *child(QWidget *w, const char *name)
    {
        return w->findChild<T *>(QString::fromLatin1(name));
    }
    // Runs the steps in the entry window the next action opens (shown as a user would see it),
    // and closes it if still open.
    void inEntryWindow(std::function<void(Entry &)> steps)
    {
        m_entryRan = false;
        fx->prompter.dialogs.enqueue([this, steps](QDialog &dialog) {
            auto *w = qobject_cast<Entry *>(&dialog);
            if (!w)
                return int(QDialog::Rejected);
            m_entryRan = true;
            w->show();
            steps(*w);
            if (w->isVisible())
                w->reject();
            return w->result();
        });
    }
    void expectLast(Prompter::MessageKind kind, const QString &text, const QString &caption)
    {
        QVERIFY(!fx->prompter.messages.isEmpty());
        const auto &m = fx->prompter.messages.last();
        QCOMPARE(m.text, text);
        QCOMPARE(m.kind, kind);
        QCOMPARE(m.caption, caption);
    }

private:
    const char *m_codeField;
};
