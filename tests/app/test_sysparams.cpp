// The system parameters dialog built from SYS_PARAMETERS rows.
#include "AppFixture.h"

#include <QLineEdit>
#include <QTabBar>
#include <vector>

#include "app/unSysParams.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/Windows.h"
#include "tests/platform/ScreenInput.h"
#include "tests/platform/WindowSystem.h"

namespace {
// Each test starts with the main form shown over an empty SYS_PARAMETERS table, adds its own rows
// with Row, opens the dialog with Run and reads the stored values back with Val.
class SysParams : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        MakeDb();
        ShowMain();
        ASSERT_TRUE(DM->adoConnection->Connected());
        // Clears the table so that only the rows a test adds build the dialog's tabs and editors.
        DM->adoConnection->Execute(QStringLiteral("DELETE * FROM SYS_PARAMETERS"));
    }
    void Row(int ord, const char* category, const char* type, const char* value, const char* name = "key")
    {
        // The first arg fills %1 with the name, the second fills every %2 with ord, and the last
        // fills %3 to %5; so Row(4, "A", "boolean", "1", "flag") stores the name "flag4" and the
        // caption "Подпись 4".
        DM->adoConnection->Execute(
            QStringLiteral("INSERT INTO SYS_PARAMETERS (name, val, ord, category, type, caption) VALUES "
                           "('%1%2', '%3', %2, '%4', '%5', 'Подпись %2')")
                .arg(QString::fromUtf8(name))
                .arg(ord)
                .arg(QString::fromUtf8(value), QString::fromUtf8(category), QString::fromUtf8(type)));
    }
    QString Val(int ord)
    {
        auto rs = DM->adoConnection->Execute(QStringLiteral("SELECT val FROM SYS_PARAMETERS WHERE ord = %1").arg(ord));
        // Val reads the first column of the first row found, so it expects exactly one row per
        // ord.
        return rs->Value(0, 0).toString();
    }
    // Shows the dialog; Work fills it in and says OK or Cancel.
    void Run(std::function<int(TfmSysParams*)> work)
    {
        // The hook gets each form about to be shown modally, and its return stands for the modal
        // result; any form that is not the parameters dialog is cancelled.
        rec->OnModal = [work](TForm* f) {
            auto* d = dynamic_cast<TfmSysParams*>(f);
            return d ? work(d) : int(mrCancel);
        };
        // Opens the dialog through the main form's action, as the menu does, so Run returns only
        // after the work has run.
        fmMain->aParametersExecute(nullptr);
    }
};
}  // namespace

TEST_F(SysParams, TabsPerRunOfCategoryAndOnlyKnownTypes)
{
    // No editor is expected for a row before the first category; element1 is absent from the list
    // below.
    Row(1, "", "string", "skipped before any category");
    Row(2, "A", "string", "s");
    Row(3, "B", "integer", "5");
    Row(4, "A", "boolean", "1", "flag");
    // A date row gets no editor either, so element5 is missing from the expected names.
    Row(5, "A", "date", "01.01.2020");
    // A multistring type with a number after it gives a memo; the check below expects it 79 high.
    Row(6, "A", "multistring5", "m");
    QStringList tabs;
    QStringList editors;
    Run([&](TfmSysParams* d) {
        for (int i = 0; i < d->tabParams->PageCount(); ++i) tabs << d->tabParams->Pages(i)->Caption();
        for (int i = 0; i < d->ComponentCount(); ++i)
            if (d->Components(i)->Name().startsWith(QLatin1String("element"))) editors << d->Components(i)->Name();
        auto* check = dynamic_cast<TCheckBox*>(d->FindComponent(QStringLiteral("element4")));
        EXPECT_TRUE(check && check->Checked());
        // The check box's caption is built from the row's name with an accelerator mark, here "
        // &flag4 ".
        EXPECT_EQ(check ? check->Caption() : QString(), QStringLiteral(" &flag4 "));
        auto* memo = dynamic_cast<TMemo*>(d->FindComponent(QStringLiteral("element6")));
        EXPECT_TRUE(memo && memo->Height() == 79);
        EXPECT_EQ(d->ClientWidth(), 392);
        EXPECT_EQ(d->ClientHeight(), 379);
        return int(mrCancel);
    });
    // A tab opens for each run of one category in ord order, so A, B, A gives three tabs, not two.
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("&A"), QStringLiteral("&B"), QStringLiteral("&A")}));
    editors.sort();
    EXPECT_EQ(editors, (QStringList{QStringLiteral("element2"), QStringLiteral("element3"), QStringLiteral("element4"),
                                    QStringLiteral("element6")}));
    EXPECT_EQ(Val(2), QStringLiteral("s"));   // Cancel writes nothing
}

TEST_F(SysParams, OkWritesEveryEditorAndMultilineBecomesOneLine)
{
    Row(1, "A", "string", "old");
    Row(2, "A", "multistring", "x");
    Row(3, "A", "boolean", "1");
    Row(4, "A", "float", "1,5");
    Run([](TfmSysParams* d) {
        dynamic_cast<TEdit*>(d->FindComponent(QStringLiteral("element1")))->SetText(QStringLiteral("Иванов И. И."));
        dynamic_cast<TMemo*>(d->FindComponent(QStringLiteral("element2")))
            ->SetText(QStringLiteral("первая\r\nвторая\r\nтретья"));
        dynamic_cast<TCheckBox*>(d->FindComponent(QStringLiteral("element3")))->SetChecked(false);
        return int(mrOk);
    });
    EXPECT_EQ(Val(1), QStringLiteral("Иванов И. И."));
    // The lines of a memo are stored joined by single spaces, so the CR LF pairs become blanks.
    EXPECT_EQ(Val(2), QStringLiteral("первая вторая третья"));
    // An unchecked box is stored as "0".
    EXPECT_EQ(Val(3), QStringLiteral("0"));
    EXPECT_EQ(Val(4), QStringLiteral("1,5"));   // unchanged, written all the same
}

TEST_F(SysParams, KeyFiltersOfNumbers)
{
    Row(1, "A", "float", "");
    Row(2, "A", "integer", "");
    Run([](TfmSysParams* d) {
        auto* f = dynamic_cast<TEdit*>(d->FindComponent(QStringLiteral("element1")));
        auto* i = dynamic_cast<TEdit*>(d->FindComponent(QStringLiteral("element2")));
        // Of "12,5.-x" the float editor keeps digits and the comma, giving "12,5"; the integer
        // editor keeps digits only, giving "125"; the point, the minus and the letter are refused
        // by both.
        for (QChar c : QStringLiteral("12,5.-x")) f->TypeChar(c);
        for (QChar c : QStringLiteral("12,5.-x")) i->TypeChar(c);
        EXPECT_EQ(f->Text(), QStringLiteral("12,5"));
        EXPECT_EQ(i->Text(), QStringLiteral("125"));
        // Backspace gets through the float filter and deletes the last character, leaving "12,".
        f->TypeChar(QLatin1Char('\b'));
        EXPECT_EQ(f->Text(), QStringLiteral("12,"));
        return int(mrOk);
    });
    EXPECT_EQ(Val(1), QStringLiteral("12,"));
    EXPECT_EQ(Val(2), QStringLiteral("125"));
}

// The dialog opens with the focus on its row of tabs, its first control, and
// shows it there: the current tab carries the focus mark. The arrows turn the
// pages; Tab goes on to the page's first editor (the mark goes), and what is
// typed then is written.
TEST_F(SysParams, OpensWithTheFocusMarkOnTheCurrentTab)
{
    Row(1, "A", "string", "a");
    Row(2, "B", "string", "b");
    Run([](TfmSysParams* d) {
        // The window must be active for the tab bar to show its focus, and the offscreen platform
        // activates no window by itself.
        ActivateForm(d);
        QTabBar* bar = d->tabParams->TabBar();
        // Looks for the focus rectangle in a screen grab of the tab bar, inside one tab's
        // rectangle.
        const auto marked = [bar](int tab) { return screen::HasDottedFrame(screen::ScreenOf(bar), bar->tabRect(tab)); };
        EXPECT_TRUE(d->tabParams->Focused());
        EXPECT_TRUE(marked(0));
        EXPECT_FALSE(marked(1));
        KeyboardKey(Qt::Key_Right);
        EXPECT_EQ(d->tabParams->ActivePageIndex(), 1);
        EXPECT_FALSE(marked(0));
        EXPECT_TRUE(marked(1));
        // Tab is sent with its control character; it leaves the tab bar for the first editor on
        // page B, which is element2.
        KeyboardKey(Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        auto* second = dynamic_cast<TEdit*>(d->FindComponent(QStringLiteral("element2")));
        EXPECT_TRUE(second && second->Focused());
        EXPECT_FALSE(marked(1));
        KeyboardKey(Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        return int(mrOk);
    });
    EXPECT_EQ(Val(2), QStringLiteral("7"));
}

namespace {
// The editors of one tab, in the order of its box's children (the tab order).
std::vector<TWinControl*> Editors(TTabSheet* page)
{
    std::vector<TWinControl*> v;
    // A page that does not hold exactly one child, or whose child is not a scroll box, yields no
    // editors; the test counts this as a failure.
    if (page->ControlCount() != 1) return v;
    auto* box = dynamic_cast<TScrollBox*>(page->Controls(0));
    if (!box) return v;
    for (int i = 0; i < box->ControlCount(); ++i)
        if (auto* w = dynamic_cast<TWinControl*>(box->Controls(i)); w && w->Name().startsWith(QLatin1String("element")))
            v.push_back(w);
    return v;
}
// Assumes the page has at least one control; the result is null when that control is not a scroll
// box.
TScrollBox* Box(TTabSheet* page) { return dynamic_cast<TScrollBox*>(page->Controls(0)); }

// Scrolls the editor into view and says whether all of it is then visible.
bool Reachable(TScrollBox* box, TWinControl* e)
{
    box->ScrollInView(e);
    // The scroll positions are subtracted so that top and left are measured from the box's visible
    // area.
    const int top = e->Top() - box->VertScrollPos(), left = e->Left() - box->HorzScrollPos();
    // Only an editor lying wholly inside the box's client area counts as reachable.
    return top >= 0 && top + e->Height() <= box->ClientHeight() && left >= 0 && left + e->Width() <= box->ClientWidth();
}
}  // namespace

// The demo data: every tab's editors are in reach, named, tagged, placed and
// ordered as built, and a long value shows from its start.
TEST_F(AppFixture, SysParamsDemoTabsShowEveryEditor)
{
    // The second argument fills the database with the demo rows, which the dialog builds four tabs
    // from.
    MakeDb(QString(), true);
    ShowMain();
    bool seen = false;
    rec->OnModal = [&](TForm* f) {
        auto* d = dynamic_cast<TfmSysParams*>(f);
        if (!d) return int(mrCancel);
        seen = true;
        Application->ProcessMessages();   // the shown dialog lays out its boxes
        EXPECT_LE(d->Height(), Screen->Height());
        EXPECT_GE(d->ClientHeight(), 379);
        // The OK button ends 10 pixels above the client area's bottom.
        EXPECT_EQ(d->btnOK->Top() + d->btnOK->Height() + 10, d->ClientHeight());
        EXPECT_EQ(d->tabParams->PageCount(), 4);
        int lastOrd = 0;
        for (int p = 0; p < d->tabParams->PageCount(); ++p) {
            TTabSheet* page = d->tabParams->Pages(p);
            SCOPED_TRACE(page->Caption().toStdString());
            d->tabParams->SetActivePageIndex(p);
            const auto editors = Editors(page);
            if (editors.empty()) {
                ADD_FAILURE() << "no editors";
                continue;
            }
            EXPECT_EQ(editors.front()->Top(), 27);   // below its label, 10 from the top
            for (size_t i = 0; i < editors.size(); ++i) {
                TWinControl* e = editors[i];
                // Each editor's Tag holds its row's ord, and its name is built from it.
                EXPECT_EQ(e->Name(), QStringLiteral("element%1").arg(e->Tag()));
                // lastOrd carries over from page to page, so the ords must also rise across the
                // tabs, not only within one.
                EXPECT_GT(e->Tag(), lastOrd);
                lastOrd = e->Tag();
                // The tab order follows the order of the box's children, starting at 0 on each
                // page.
                EXPECT_EQ(e->TabOrder(), int(i));
                EXPECT_EQ(e->Left(), 10);
                EXPECT_EQ(e->Width(), 342);
                // The next row starts 10 below, and its editor 17 further (its label).
                if (i > 0) { EXPECT_EQ(e->Top(), editors[i - 1]->Top() + editors[i - 1]->Height() + 10 + 17); }
                EXPECT_TRUE(Reachable(Box(page), e)) << e->Name().toStdString();
            }
        }
        auto* first = dynamic_cast<TEdit*>(d->FindComponent(QStringLiteral("element1")));
        EXPECT_TRUE(first && first->Text().startsWith(QStringLiteral("Акционерное общество")));
        auto* line = first ? qobject_cast<QLineEdit*>(first->Widget()) : nullptr;
        // A long value is shown from its start: the line edit's cursor is at position 0.
        EXPECT_TRUE(line && line->cursorPosition() == 0);
        return int(mrCancel);
    };
    fmMain->aParametersExecute(nullptr);
    EXPECT_TRUE(seen);
}

TEST_F(SysParams, TabTallerThanTheScreenScrollsAndKeepsItsWidth)
{
    // An 800 by 480 screen is too short for 15 rows, which forces the box to scroll.
    Screen->SetMetricsOverride(800, 480, 0);
    for (int ord = 1; ord <= 14; ++ord) Row(ord, "A", "string", "значение");
    Row(15, "A", "multistring8", "последнее");
    Run([](TfmSysParams* d) {
        Application->ProcessMessages();   // the shown dialog lays out its boxes
        TTabSheet* page = d->tabParams->Pages(0);
        TScrollBox* box = Box(page);
        // The window, counted with two caption heights, must still fit the 480 screen height.
        EXPECT_LE(d->Height() + 2 * GetSystemMetrics(SM_CYCAPTION), 480);
        EXPECT_GT(d->ClientHeight(), 379);   // grew as far as the screen allows
        // The client area widens by one vertical scroll bar, so the editors keep their width and
        // nothing scrolls sideways.
        EXPECT_EQ(d->ClientWidth(), 392 + GetSystemMetrics(SM_CXVSCROLL));
        EXPECT_GT(box->ContentHeight(), box->ClientHeight());
        EXPECT_EQ(box->ContentWidth(), box->ClientWidth());   // no sideways scrolling
        const auto editors = Editors(page);
        EXPECT_EQ(editors.size(), 15u);
        for (TWinControl* e : editors) EXPECT_TRUE(Reachable(box, e)) << e->Name().toStdString();
        // Bringing the last editors into view must have scrolled the box down.
        EXPECT_GT(box->VertScrollPos(), 0);
        // The box ends 10 below the last editor.
        EXPECT_EQ(box->ContentHeight(), editors.back()->Top() + editors.back()->Height() + 10);
        return int(mrOk);
    });
    // The screen override is cleared before the final check so that later tests get the real
    // metrics.
    Screen->ClearMetricsOverride();
    EXPECT_EQ(Val(15), QStringLiteral("последнее"));
}

// Cursor positions of a line edit filled by the program, before and after it
// has its window and its length limit.
TEST(EditText, FilledEditShowsItsStart)
{
    auto* f = NewForm<TForm>(nullptr);
    f->HandleNeeded();
    const QString longText = QString(300, QLatin1Char('x'));
    // The first edit gets its text and length limit before it has a parent; the second gets its
    // parent first.
    auto* before = new TEdit(f);
    before->SetText(longText);
    before->SetMaxLength(250);
    before->SetParent(f);
    auto* after = new TEdit(f);
    after->SetParent(f);
    after->SetText(longText);
    after->SetMaxLength(200);
    for (TEdit* e : {before, after}) {
        auto* line = qobject_cast<QLineEdit*>(e->Widget());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->cursorPosition(), 0);
        EXPECT_EQ(line->text(), e->Text());
        // The 300 characters are cut to the limit set afterwards, 250 and 200.
        EXPECT_EQ(e->Text().size(), e->MaxLength());
    }
    // Where the user put the cursor, it stays.
    auto* line = qobject_cast<QLineEdit*>(after->Widget());
    line->setCursorPosition(120);
    // Lowering the limit from 200 to 150 keeps a cursor the user placed at 120, which still lies
    // within the new length.
    after->SetMaxLength(150);
    EXPECT_EQ(line->cursorPosition(), 120);
    f->Free();
}
