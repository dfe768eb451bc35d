/*
 * Supplies the customer version of the shared picker dialog. config() gathers the texts, the list
 * kind, the category table and the visible columns into one value, and the constructor passes it
 * to TfrmSelectBase, which takes its setup from it. The only behaviour added here is the action
 * that adds a record.
 */
#include "TfrmSelectCustom.h"

#include "TfrmEditCustom.h"

namespace {
// The unnamed namespace keeps this function local to the file; the sibling pickers define a
// config() with the same signature, and the names would otherwise clash when linking.
TfrmSelectBase::Config config()
{
    TfrmSelectBase::Config c;
    c.objectName = QStringLiteral("TfrmSelectCustom");
    c.addRight = QStringLiteral("mmCustom");
    c.title = QStringLiteral("往来单位选择");
    c.kind = PickerListService::Kind::Customer;
    c.emptyMessage = QStringLiteral("没有客户信息。");
    c.classTable = QStringLiteral("ZlCustomClass");
    c.keywordName = QStringLiteral("edtCustom");
    c.placeholder = QStringLiteral("输入编码、名称、联系人、电话等关键字并按回车键搜索");
    c.errorPrefix = QStringLiteral("错误提示：");
    c.errorCaption = QStringLiteral("友情提示");
    c.columns = {{QStringLiteral("CUSCODE"), QStringLiteral("客户编码")},
                 {QStringLiteral("CUSNAME"), QStringLiteral("客户名称")},
                 {QStringLiteral("CUSMAN"), QStringLiteral("联系人")},
                 {QStringLiteral("CUSPHONE"), QStringLiteral("联系电话")},
                 {QStringLiteral("CUSADDR"), QStringLiteral("联系地址")},
                 {QStringLiteral("IMCODE"), QStringLiteral("拼音码")},
                 {QStringLiteral("CUSNOTE"), QStringLiteral("备注说明")}};
    c.ownPageSize = true;
    return c;
}
} // namespace

TfrmSelectCustom::TfrmSelectCustom(Tdm &dm, Prompter &prompter, QWidget *parent)
    : TfrmSelectBase(dm, prompter, config(), parent)
{
    // "新增" adds a customer on the spot through the customer entry window.
    setAddRecordAction([this] {
        // The window lives on the stack and is destroyed when the lambda returns, so AddRecord
        // must be done with it by then.
        TfrmEditCustom entry(m_dm, m_prompter, this);
        entry.AddRecord();
    });
}
