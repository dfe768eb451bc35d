/*
 * Builds the about box in one pass and, in a static helper, the sentence telling where the account
 * sets are. The caller passes that sentence to the constructor, where its being empty or not
 * decides the wording of the data folder line and whether a separate label for the account sets
 * appears. Both links are opened by handlers through QDesktopServices.
 */
#include "TfrmAbout.h"

#include "AppVersion.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

// Modes 929 and 912 get a sentence of their own; any other value returns an empty text, which the
// constructor takes as "the sets are in the data folder". With 912 serverDir is not used.
QString TfrmAbout::accountSetPlace(int dbType, const QString &server, const QString &serverDir)
{
    if (dbType == 929)
        return QStringLiteral("账套保存在局域网数据库服务器 %1 的文件夹 %2 中。")
            .arg(server, serverDir);
    if (dbType == 912)
        return QStringLiteral("账套保存在云端服务器 %1 上。").arg(server);
    return QString();
}

TfrmAbout::TfrmAbout(const QString &homeUrl, const QString &dataFolder,
                     const QString &accountSetPlace, QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("关于"));
    // Without a system title bar the window needs its own "X" button, made below.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("TfrmAbout { background: white; border: 1px solid #77b9f9; }"));
    setFixedSize(460, 250);

    auto *close = new QPushButton(QStringLiteral("X"), this);
    close->setObjectName(QStringLiteral("btnX"));
    close->setFlat(true);
    close->setFixedSize(30, 30);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *product = new QLabel(QStringLiteral("栖川销售送货单打印软件"), this);
    product->setObjectName(QStringLiteral("lbProduct"));
    product->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #238cf5;"));
    auto *version = new QLabel(QStringLiteral("v") + AppVersion::full(), this);
    version->setObjectName(QStringLiteral("lbVersion"));
    // The address is escaped because it stands inside an HTML attribute, where a quote would end
    // it early.
    auto *link = new QLabel(
        QStringLiteral("<a href=\"%1\">官方网站</a>").arg(homeUrl.toHtmlEscaped()), this);
    link->setObjectName(QStringLiteral("lbUrl"));
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // QLabel does not open external links by itself unless told to, so the signal has to be
    // handled here.
    connect(link, &QLabel::linkActivated, this,
            [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    // cleanPath() resolves "." and ".." and doubled separators first: "/data/x/../sets" is shown
    // as "/data/sets".
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(dataFolder));
    // The path is used twice in different forms: percent-encoded as the link target, so a space
    // becomes %20, and HTML-escaped as the visible text, so "&" becomes "&amp;". The two-argument
    // arg() fills both places in one pass, so percent sequences in the encoded address are not
    // taken for place markers.
    auto *dataDir = new QLabel(
        (accountSetPlace.isEmpty() ? QStringLiteral("数据文件夹：<a href=\"%1\">%2</a>")
                                   : QStringLiteral("本机数据文件夹：<a href=\"%1\">%2</a>"))
            .arg(QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded), folder.toHtmlEscaped()),
        this);
    dataDir->setObjectName(QStringLiteral("lbDataDir"));
    dataDir->setToolTip(
        accountSetPlace.isEmpty()
            ? QStringLiteral("账套、系统设置、备份、表格布局和模板都保存在这个文件夹")
            : QStringLiteral("系统设置、备份、表格布局和模板保存在本机的这个文件夹"));
    dataDir->setWordWrap(true);
    dataDir->setAlignment(Qt::AlignCenter);
    dataDir->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(dataDir, &QLabel::linkActivated, this,
            [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    // Stays null when the sets are in the data folder; the layout code below checks it before
    // adding the label.
    QLabel *setsPlace = nullptr;
    if (!accountSetPlace.isEmpty()) {
        setsPlace = new QLabel(accountSetPlace, this);
        setsPlace->setObjectName(QStringLiteral("lbAccountSets"));
        // The text contains server and folder names, so it must not be interpreted as HTML.
        setsPlace->setTextFormat(Qt::PlainText);
        setsPlace->setWordWrap(true);
        setsPlace->setAlignment(Qt::AlignCenter);
    }
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(link);
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(product, 0, Qt::AlignCenter);
    layout->addWidget(version, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(dataDir);
    if (setsPlace)
        layout->addWidget(setsPlace);
    layout->addStretch();
    layout->addLayout(bottom);
}
