/*
 * Builds common controls on Qt widgets: a status bar of labelled panels, a tool bar whose buttons
 * follow an action or a menu item, a cool bar that lays out bands of child controls in one row
 * with grips, and a page control that switches tab sheets through a row of tabs. Each wrapper
 * keeps its own model (panels, buttons, bands, pages) and re-creates or repositions its Qt widgets
 * from that model when the model changes, when the widget is created and when it is resized, so
 * setters may run before any widget exists. Buttons and sheets add themselves to their container's
 * list and remove themselves when destroyed. A container that goes first nulls their back
 * pointers. Free notifications clear pointers to actions, menu items and image lists that are
 * removed.
 */
#include "platform/ui/ComCtrls.h"
#include "platform/ui/EventBridge.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

// -------------------------------------------------------------- TStatusBar

TStatusBar::TStatusBar(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 200;
    FHeight = 19;
    SetAlign(alBottom);
}

QWidget* TStatusBar::CreateWidget(QWidget* parentWidget)
{
    // The panels are child QLabels that Layout places by hand on this frame.
    auto* f = new QFrame(parentWidget);
    f->setAutoFillBackground(true);
    return f;
}

void TStatusBar::InitWidget()
{
    // Layout needs FWidget, so it runs after the base init. Before that it returns at once and
    // only FPanels holds the state.
    TWinControl::InitWidget();
    Layout();
}

void TStatusBar::Resize()
{
    TWinControl::Resize();
    Layout();
}

void TStatusBar::SetPanelCount(int n)
{
    // A negative count becomes zero. Growing appends default panels, and shrinking drops trailing
    // ones, whose labels Layout then deletes.
    FPanels.resize(size_t(std::max(n, 0)));
    Layout();
}

int TStatusBar::AddPanel(int width, TAlignment alignment, TStatusPanelBevel bevel)
{
    TStatusPanel p;
    p.Width = width;
    p.Alignment = alignment;
    p.Bevel = bevel;
    FPanels.push_back(p);
    Layout();
    // The new panel is always the last one, so its index is the count minus one.
    return PanelCount() - 1;
}

void TStatusBar::SetPanelText(int i, const QString& t)
{
    if (i < 0 || i >= PanelCount()) return;
    FPanels[size_t(i)].Text = t;
    // Only the text changes, so no relayout is done. If the label does not exist yet, the stored
    // text is applied later by Layout.
    if (size_t(i) < FLabels.size() && FLabels[size_t(i)]) FLabels[size_t(i)]->setText(t);
}

void TStatusBar::SetPanelWidth(int i, int w)
{
    if (i < 0 || i >= PanelCount()) return;
    FPanels[size_t(i)].Width = w;
    Layout();
}

int TStatusBar::PanelShownWidth(int i) const
{
    // Returns the label's real width, which for the last panel is the stretched one and is always
    // 2 less than the panel's slot. Returns 0 before the widget exists or for a bad index.
    if (i < 0 || size_t(i) >= FLabels.size() || !FLabels[size_t(i)]) return 0;
    return FLabels[size_t(i)]->width();
}

void TStatusBar::Layout()
{
    QWidget* w = FWidget;
    if (!w) return;
    // The labels are first brought to one per panel, then placed from left to right.
    while (FLabels.size() > FPanels.size()) {
        delete FLabels.back().data();
        FLabels.pop_back();
    }
    while (FLabels.size() < FPanels.size()) {
        auto* l = new QLabel(w);
        l->setTextFormat(Qt::PlainText);
        l->setIndent(2);
        l->show();
        FLabels.emplace_back(l);
    }
    int x = 0;
    // Labels start 2 pixels down, so they are 2 shorter than the bar.
    const int h = w->height() - 2;
    for (size_t i = 0; i < FPanels.size(); ++i) {
        QLabel* l = FLabels[i];
        if (!l) continue;
        // The last panel ignores its Width and takes whatever is left. With a bar 300 wide and
        // widths 100 and 50, the first label is at x 0 and 98 wide, and the second is at x 100
        // with pw 200 and 198 wide.
        int pw = i + 1 == FPanels.size() ? std::max(w->width() - x, 0) : FPanels[i].Width;
        // The 2 pixels taken off each label leave the gap before the next panel.
        l->setGeometry(x, 2, std::max(pw - 2, 0), std::max(h, 0));
        const TStatusPanel& p = FPanels[i];
        l->setFrameStyle(p.Bevel == pbNone    ? QFrame::NoFrame
                         : p.Bevel == pbRaised ? QFrame::Panel | QFrame::Raised
                                               : QFrame::Panel | QFrame::Sunken);
        l->setAlignment(Qt::AlignVCenter | (p.Alignment == taCenter         ? Qt::AlignHCenter
                                            : p.Alignment == taRightJustify ? Qt::AlignRight
                                                                            : Qt::AlignLeft));
        l->setText(p.Text);
        x += pw;
    }
}

// ------------------------------------------------------------- TToolButton

TToolButton::TToolButton(TComponent* AOwner) : TComponent(AOwner) {}

TToolButton::~TToolButton()
{
    // Destroying comes first so that the Update reached from SetAction below sees IsDestroying and
    // leaves the widget alone.
    Destroying();
    SetAction(nullptr);
    if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
    if (FToolBar) {
        auto& v = FToolBar->FButtons;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    delete FButton.data();
    delete FSeparator.data();
}

void TToolButton::SetToolBar(TToolBar* tb)
{
    // Moving to another bar drops the old widgets with the old list entry. MakeWidget then builds
    // new ones, or returns if the new bar has no widget yet, and TToolBar::InitWidget makes them
    // later.
    if (tb == FToolBar) return;
    if (FToolBar) {
        auto& v = FToolBar->FButtons;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        delete FButton.data();
        delete FSeparator.data();
    }
    FToolBar = tb;
    if (tb) {
        tb->FButtons.push_back(this);
        MakeWidget();
    }
}

void TToolButton::MakeWidget()
{
    QToolBar* bar = FToolBar ? FToolBar->QtToolBar() : nullptr;
    // Returns if a widget already exists, so the repeated calls from SetToolBar and InitWidget
    // never make two.
    if (!bar || FButton || FSeparator) return;
    // Both separator styles become a plain separator action with no button, so Update does nothing
    // for them.
    if (FStyle == tbsSeparator || FStyle == tbsDivider) {
        FSeparator = bar->addSeparator();
        return;
    }
    auto* b = new QToolButton(bar);
    b->setAutoRaise(true);
    // A tool button never takes the focus: the keys go on to the control the
    // user was in before the click.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(16, 16));
    QObject::connect(b, &QToolButton::clicked, b, [this] {
        CallHandler(this, [this] { Click(); });
    });
    // The widget sits in the bar through this action. Update shows and hides the button by this
    // action, as QToolBar requires for widgets it holds.
    FButtonAction = bar->addWidget(b);
    FButton = b;
    // The long hint goes to the status bar while the pointer is over it.
    struct HoverHint : QObject {
        // The filter is parented to the button and dies with it. It returns false, so the button
        // still gets the enter and leave events. An action's hint wins over the button's own.
        TToolButton* owner;
        explicit HoverHint(TToolButton* o, QObject* parent) : QObject(parent), owner(o) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Enter) {
                QString h = owner->Action() ? owner->Action()->Hint() : owner->Hint();
                Application->SetHint(GetLongHint(h));
            } else if (e->type() == QEvent::Leave) {
                Application->SetHint(QString());
            }
            return false;
        }
    };
    b->installEventFilter(new HoverHint(this, b));
    Update();
}

void TToolButton::SetStyle(TToolButtonStyle v)
{
    // A change of style deletes the button or separator and lets MakeWidget build the kind the new
    // style needs.
    if (v == FStyle) return;
    FStyle = v;
    delete FButton.data();
    delete FSeparator.data();
    MakeWidget();
}

void TToolButton::SetAction(TAction* a)
{
    if (a == FAction) return;
    if (FAction) {
        FAction->RemoveChangeListener(FListener);
        FAction->RemoveFreeNotification(this);
    }
    FAction = a;
    if (a) {
        // The listener handle is kept so it can be removed when the action changes. The free
        // notification lets Notification clear FAction if the action is destroyed first.
        FListener = a->AddChangeListener([this] { Update(); });
        a->FreeNotification(this);
    }
    Update();
}

void TToolButton::SetMenuItem(TMenuItem* item)
{
    // There is no same-item check here, so setting the current item again removes its notification
    // and adds it back.
    if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
    FMenuItem = item;
    if (item) item->FreeNotification(this);
    Update();
}

void TToolButton::Notification(TComponent* AComponent, TOperation Operation)
{
    // On removal only the matching pointers are cleared, and Update redraws the button from what
    // is left.
    if (Operation == opRemove) {
        if (AComponent == FAction) FAction = nullptr;
        if (AComponent == FMenuItem) FMenuItem = nullptr;
        Update();
    }
    TComponent::Notification(AComponent, Operation);
}

void TToolButton::SetCaption(const QString& v)
{
    FCaption = v;
    Update();
}

void TToolButton::SetHint(const QString& v)
{
    FHint = v;
    Update();
}

void TToolButton::SetImageIndex(int v)
{
    FImageIndex = v;
    Update();
}

void TToolButton::SetVisible(bool v)
{
    if (v == FVisible) return;
    FVisible = v;
    Update();
}

// Without an action a button is always enabled, because it has no enabled state of its own.
bool TToolButton::Enabled() const { return !FAction || FAction->Enabled(); }

void TToolButton::Update()
{
    // Separators, buttons of a bar with no widget yet, and buttons being destroyed have no button
    // to update.
    if (IsDestroying() || !FButton) return;
    QToolButton* b = FButton;
    // When an action is set, its caption, hint and image index replace the button's own.
    QString caption = FAction ? FAction->Caption() : FCaption;
    QString hint = FAction ? FAction->Hint() : FHint;
    int image = FAction ? FAction->ImageIndex() : FImageIndex;
    // The bar shows pictures, not captions: a caption's accelerator would
    // stand beside the menu title with the same letter ("Об&ъекты") and
    // the toolkit would take turns between them on Alt and the letter. The
    // text keeps no accelerator mark (an "&" of the text doubled).
    b->setText(StripHotkey(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    b->setToolTip(GetShortHint(hint));
    b->setEnabled(Enabled());
    // Visibility goes through the bar's action when there is one, and otherwise through the button
    // itself.
    if (FButtonAction)
        FButtonAction->setVisible(Visible());
    else
        b->setVisible(Visible());
    // The button is checkable when the action auto-checks or is checked now, so a checked action
    // without auto-check still shows as pressed.
    bool checked = FAction && FAction->Checked();
    b->setCheckable(checked || (FAction && FAction->AutoCheck()));
    b->setChecked(checked);
    // The icon comes from the bar's image list if it has one, otherwise from the action list's,
    // otherwise from none. The index comes from the action or the button, as chosen above.
    const TImageList* images = FToolBar && FToolBar->Images() ? FToolBar->Images()
                               : FAction && FAction->ActionList() ? FAction->ActionList()->Images()
                                                                  : nullptr;
    b->setIcon(ImageListIcon(images, image));
    if (FMenuItem) {
        // With a menu item the button opens that item's QMenu at once on press.
        b->setMenu(FMenuItem->QtMenu());
        b->setPopupMode(QToolButton::InstantPopup);
    } else {
        b->setMenu(nullptr);
    }
}

void TToolButton::Click()
{
    // A menu item takes precedence over the action: the click shows the menu and executes nothing.
    if (FMenuItem) {
        if (FButton) FButton->showMenu();
        return;
    }
    if (FAction) FAction->Execute();
}

// ---------------------------------------------------------------- TToolBar

TToolBar::TToolBar(TComponent* AOwner) : TWinControl(AOwner)
{
    FWidth = 150;
    FHeight = 22;
}

TToolBar::~TToolBar()
{
    Destroying();
    // Buttons may outlive the bar, so their back pointers are nulled and their destructors then
    // skip the bar's freed list.
    for (TToolButton* b : FButtons) b->FToolBar = nullptr;
    FButtons.clear();
}

// Null before the widget is created.
QToolBar* TToolBar::QtToolBar() const { return qobject_cast<QToolBar*>(FWidget.data()); }

QWidget* TToolBar::CreateWidget(QWidget* parentWidget)
{
    auto* t = new QToolBar(parentWidget);
    t->setMovable(false);
    t->setFloatable(false);
    t->setIconSize(QSize(16, 16));
    return t;
}

void TToolBar::InitWidget()
{
    TWinControl::InitWidget();
    // Buttons given this bar before it had a widget get their widgets here. Update also refreshes
    // buttons that already had one.
    for (TToolButton* b : FButtons) {
        b->MakeWidget();
        b->Update();
    }
}

void TToolBar::SetImages(TImageList* v)
{
    if (FImages) FImages->RemoveFreeNotification(this);
    FImages = v;
    if (v) v->FreeNotification(this);
    // Every button is refreshed, because the bar's images come first in the icon lookup.
    for (TToolButton* b : FButtons) b->Update();
}

void TToolBar::Notification(TComponent* AComponent, TOperation Operation)
{
    // Only the pointer is cleared. The buttons keep their icons until their next Update.
    if (Operation == opRemove && AComponent == FImages) FImages = nullptr;
    TWinControl::Notification(AComponent, Operation);
}

// ---------------------------------------------------------------- TCoolBar

TCoolBar::TCoolBar(TComponent* AOwner) : TCustomControl(AOwner)
{
    FWidth = 150;
    FHeight = 26;
    FTakesFocus = false;
    FControlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque};
    SetAlign(alTop);
}

TCoolBand* TCoolBar::AddBand(TWinControl* control, int minHeight)
{
    TCoolBand band;
    band.Control = control;
    band.MinHeight = minHeight;
    // The control is reparented and loses its alignment because AlignControls sets its bounds
    // directly. A null control is not handled.
    control->SetParent(this);
    control->SetAlign(alNone);
    // A band starts as wide as its control.
    band.Width = control->Width();
    FBands.push_back(band);
    FitHeight();
    Realign();
    Invalidate();
    return &FBands.back();
}

void TCoolBar::InitWidget()
{
    TCustomControl::InitWidget();
    // The controls' natural heights are known once they have widgets.
    FitHeight();
}

void TCoolBar::SetAutoSize(bool v)
{
    // Height is fitted only while AutoSize is on. Turning it off keeps the current height.
    FAutoSize = v;
    FitHeight();
}

void TCoolBar::SetEdgeBorders(TEdgeBorders v)
{
    if (v == FEdgeBorders) return;
    FEdgeBorders = v;
    FitHeight();
    Realign();
    Invalidate();
}

TRect TCoolBar::RowRect() const
{
    TRect r = ClientRect();
    // EdgeWidth is taken off each side that has a border.
    if (FEdgeBorders.Contains(ebLeft)) r.Left += EdgeWidth;
    if (FEdgeBorders.Contains(ebTop)) r.Top += EdgeWidth;
    if (FEdgeBorders.Contains(ebRight)) r.Right -= EdgeWidth;
    if (FEdgeBorders.Contains(ebBottom)) r.Bottom -= EdgeWidth;
    return r;
}

int TCoolBar::BandWidth(int i) const
{
    // A band's slot is its grip plus the larger of Width and MinWidth.
    return GripWidth() + std::max(FBands.at(size_t(i)).Width, FBands.at(size_t(i)).MinWidth);
}

TRect TCoolBar::BandRect(int i) const
{
    const TRect row = RowRect();
    // Bands run from left to right, and x is the sum of the earlier slots. The last band stretches
    // to the row's right edge, and the others are clipped to it. With the row from 2 to 298, a
    // grip of 8 and widths 100 and 50, band 0 spans 2 to 110 and band 1 spans 110 to 298.
    int x = row.Left;
    for (int k = 0; k < i; ++k) x += BandWidth(k);
    const bool last = i == BandCount() - 1;
    const int right = last ? row.Right : std::min(x + BandWidth(i), row.Right);
    // Right never drops below x, so a band pushed past the row's end has zero width instead of a
    // negative one.
    return Rect(x, row.Top, std::max(right, x), row.Bottom);
}

void TCoolBar::MaximizeBand(int i)
{
    if (i < 0 || i >= BandCount()) return;
    // Every other band shrinks to its MinWidth, and the chosen band gets the rest of the row less
    // its own grip. With a row 300 wide, BandMinWidth totals of 40 and a grip of 8, it gets 252,
    // unless its MinWidth is larger.
    int others = 0;
    for (int k = 0; k < BandCount(); ++k)
        if (k != i) {
            FBands[size_t(k)].Width = FBands[size_t(k)].MinWidth;
            others += BandMinWidth(k);
        }
    FBands[size_t(i)].Width = std::max(RowRect().Width() - others - GripWidth(), FBands[size_t(i)].MinWidth);
    Realign();
    Invalidate();
}

void TCoolBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (Button != mbLeft) return;
    // bmDblClick acts only on the double-click press, and bmClick only on a single press. Any
    // other mode maximizes nothing.
    const bool pressed = FBandMaximize == bmDblClick ? Shift.Contains(ssDouble)
                         : FBandMaximize == bmClick  ? !Shift.Contains(ssDouble)
                                                     : false;
    if (!pressed) return;
    for (int i = 0; i < BandCount(); ++i) {
        const TRect b = BandRect(i);
        if (X >= b.Left && X < b.Right && Y >= b.Top && Y < b.Bottom) {
            MaximizeBand(i);
            return;
        }
    }
}

void TCoolBar::AlignControls(TRect& r)
{
    // Each band's control fills its band right of the grip.
    for (int i = 0; i < BandCount(); ++i) {
        const TRect b = BandRect(i);
        // Controls are placed right of the grip over the band's full height. A band with no
        // control is skipped.
        if (TWinControl* c = FBands[size_t(i)].Control)
            c->SetBounds(b.Left + GripWidth(), b.Top, std::max(b.Width() - GripWidth(), 0), b.Height());
    }
    // r is left as an empty rectangle at its top-left corner.
    r = Rect(r.Left, r.Top, r.Left, r.Top);
}

void TCoolBar::FitHeight()
{
    // The row takes the largest of each band's MinHeight and its control's natural height, which
    // is the widget's sizeHint or, before any widget exists, its Height. Top and bottom edges are
    // then added, so hints 22 and 24 with both edges give 24 plus two EdgeWidths.
    if (!FAutoSize || FBands.empty()) return;
    int row = 0;
    for (const TCoolBand& b : FBands) {
        const TWinControl* c = b.Control;
        row = std::max({row, b.MinHeight, c->Widget() ? c->Widget()->sizeHint().height() : c->Height()});
    }
    const int edges = (FEdgeBorders.Contains(ebTop) ? EdgeWidth : 0) + (FEdgeBorders.Contains(ebBottom) ? EdgeWidth : 0);
    SetHeight(row + edges);
}

void TCoolBar::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(ClientRect());
    const int w = Width(), h = Height();
    // An etched line: the shadow on the outer side, the highlight inside it.
    auto line = [c](TColor col, int x1, int y1, int x2, int y2) {
        c->Pen()->SetColor(col);
        c->MoveTo(x1, y1);
        c->LineTo(x2, y2);
    };
    if (FEdgeBorders.Contains(ebTop)) {
        line(clBtnShadow, 0, 0, w, 0);
        line(clBtnHighlight, 0, 1, w, 1);
    }
    if (FEdgeBorders.Contains(ebBottom)) {
        // The bottom and right lines sit 2 and 1 pixels inside the edge, so both show within the
        // client area.
        line(clBtnShadow, 0, h - 2, w, h - 2);
        line(clBtnHighlight, 0, h - 1, w, h - 1);
    }
    if (FEdgeBorders.Contains(ebLeft)) {
        line(clBtnShadow, 0, 0, 0, h);
        line(clBtnHighlight, 1, 0, 1, h);
    }
    if (FEdgeBorders.Contains(ebRight)) {
        line(clBtnShadow, w - 2, 0, w - 2, h);
        line(clBtnHighlight, w - 1, 0, w - 1, h);
    }
    // The grips: a raised bar of three pixels at each band's left.
    if (GripWidth() == 0) return;
    for (int i = 0; i < BandCount(); ++i) {
        const TRect b = BandRect(i);
        // Each grip is 3 pixels wide from 2 pixels right of the band's left, inset 2 from the top
        // and the bottom.
        TRect grip = Rect(b.Left + 2, b.Top + 2, b.Left + 5, b.Bottom - 2);
        Frame3D(c, grip, clBtnHighlight, clBtnShadow, 1);
    }
}

// --------------------------------------------------------------- TTabSheet

TTabSheet::TTabSheet(TComponent* AOwner) : TWinControl(AOwner) { FVisible = false; }

TTabSheet::~TTabSheet()
{
    Destroying();
    // Removing the sheet from its control also makes the control choose the active page again.
    if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl* pc)
{
    if (pc == FPageControl) return;
    // The sheet leaves the old control first, is reparented, and only then is inserted, so the
    // layout that InsertPage does applies to a child of the new control.
    if (FPageControl) FPageControl->RemovePage(this);
    FPageControl = pc;
    SetParent(pc);
    if (pc) pc->InsertPage(this);
}

int TTabSheet::PageIndex() const
{
    // Returns -1 without a control or when the sheet is not in its list.
    if (!FPageControl) return -1;
    auto& v = FPageControl->FPages;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : int(it - v.begin());
}

void TTabSheet::TextChanged()
{
    // Any caption change rewrites the text of every tab.
    if (FPageControl) FPageControl->RebuildTabs();
}

void TTabSheet::SetTabVisible(bool v)
{
    if (v == FTabVisible) return;
    FTabVisible = v;
    if (FPageControl) FPageControl->TabVisibleChanged(this);
}

bool TTabSheet::WidgetEvent(QObject* watched, QEvent* event)
{
    // Only non-spontaneous Show and Hide events, which come from the program itself, as when
    // SetActivePageIndex changes visibility, fire OnShow and OnHide.
    if (watched == FWidget && !event->spontaneous() && !IsDestroying()) {
        if (event->type() == QEvent::Show && OnShow) OnShow(this);
        if (event->type() == QEvent::Hide && OnHide) OnHide(this);
    }
    return TWinControl::WidgetEvent(watched, event);
}

// ------------------------------------------------------------ TPageControl

namespace {
// The row of tabs, which takes the page control's focus. While it has the
// focus, however it came (Tab, a click, the form opening with it), the
// current tab shows the dotted focus rectangle around its caption. The style
// would draw a mark of its own look only after a Tab key: it is left out, so
// the one mark is always the same.
class TPageTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    void initStyleOption(QStyleOptionTab* option, int tabIndex) const override
    {
        QTabBar::initStyleOption(option, tabIndex);
        // With the focus flag cleared, the style draws no focus mark of its own.
        option->state &= ~QStyle::State_HasFocus;
    }
    void paintEvent(QPaintEvent* e) override
    {
        QTabBar::paintEvent(e);
        const int current = currentIndex();
        // The dotted box is drawn only while the bar has the focus and some tab is current. It is
        // inset 4 pixels at the top and left and 5 at the bottom and right.
        if (current < 0 || !hasFocus()) return;
        QPainter p(this);
        QPen dots(palette().color(QPalette::WindowText), 0);
        dots.setDashPattern({1.0, 1.0});   // every other pixel
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(tabRect(current).adjusted(4, 4, -5, -5));
    }
};
}  // namespace

TPageControl::TPageControl(TComponent* AOwner) : TWinControl(AOwner)
{
    SetTabStop(true);
    FWidth = 289;
    FHeight = 193;
}

TPageControl::~TPageControl()
{
    Destroying();
    // Sheets that outlive the control keep a null pointer, so their destructors skip RemovePage.
    for (TTabSheet* p : FPages) p->FPageControl = nullptr;
    FPages.clear();
}

QWidget* TPageControl::CreateWidget(QWidget* parentWidget)
{
    auto* w = new QFrame(parentWidget);
    auto* bar = new TPageTabBar(w);
    bar->setDrawBase(true);
    bar->setExpanding(false);
    // The page control's focus is the tab row's: Tab and a click bring it
    // there in one step, the arrows turn the pages, and the next Tab goes on
    // into the page. The control is entered and left as the row gets and
    // loses the focus.
    w->setFocusProxy(bar);
    WatchWidget(bar);
    QObject::connect(bar, &QTabBar::currentChanged, bar, [this](int i) {
        // The tab index is mapped through FTabPages to a page index. Changes made by the program
        // are blocked with QSignalBlocker elsewhere, so this mostly handles the user's own tab
        // changes.
        if (i >= 0 && i < int(FTabPages.size()) && FTabPages[size_t(i)] != FActive)
            CallHandler(this, [&] { SetActivePageIndex(FTabPages[size_t(i)]); });
    });
    FTabBar = bar;
    return w;
}

bool TPageControl::WidgetEvent(QObject* watched, QEvent* event)
{
    // Focus gained or lost by the tab row counts as entering or leaving the whole control, with
    // Qt's reason passed along.
    if (watched == FTabBar && FTabBar && !IsDestroying() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        FocusMoved(event->type() == QEvent::FocusIn, static_cast<QFocusEvent*>(event)->reason());
    return TWinControl::WidgetEvent(watched, event);
}

void TPageControl::InitWidget()
{
    TWinControl::InitWidget();
    RebuildTabs();
}

void TPageControl::Resize()
{
    TWinControl::Resize();
    LayoutPages();
}

void TPageControl::InsertPage(TTabSheet* p)
{
    FPages.push_back(p);
    RebuildTabs();
    // The first page added becomes active. Later pages stay hidden until they are chosen.
    if (FActive < 0) SetActivePageIndex(0);
    LayoutPages();
}

void TPageControl::RemovePage(TTabSheet* p)
{
    auto it = std::find(FPages.begin(), FPages.end(), p);
    if (it == FPages.end()) return;
    int idx = int(it - FPages.begin());
    FPages.erase(it);
    if (IsDestroying()) return;
    // If the active index is now past the end, it moves to the last page, or to -1 when none are
    // left. If the removed page was before it, it shifts down so the same sheet stays active. With
    // A, B and C and C active, removing A gives 1, which is still C. Removing C gives 1, which is
    // B. During destruction only the list entry is erased.
    if (FActive >= PageCount()) FActive = PageCount() - 1;
    else if (idx < FActive) --FActive;
    RebuildTabs();
    SetActivePageIndex(FActive);
}

TTabSheet* TPageControl::ActivePage() const
{
    return FActive >= 0 && FActive < PageCount() ? FPages[size_t(FActive)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* p)
{
    auto it = std::find(FPages.begin(), FPages.end(), p);
    if (it != FPages.end()) SetActivePageIndex(int(it - FPages.begin()));
}

void TPageControl::SetActivePageIndex(int i)
{
    // -1 is accepted and hides every page. Other out-of-range indexes are ignored.
    if (i < -1 || i >= PageCount()) return;
    FActive = i;
    // Visibility is set on every page, so at most the active one shows.
    for (int k = 0; k < PageCount(); ++k) FPages[size_t(k)]->SetVisible(k == i);
    const auto tab = std::find(FTabPages.begin(), FTabPages.end(), i);
    // A page whose tab is hidden has no entry here, so the bar is left with no current tab.
    const int t = tab == FTabPages.end() ? -1 : int(tab - FTabPages.begin());
    if (FTabBar && FTabBar->currentIndex() != t) {
        // Blocking signals keeps currentChanged from calling back into this method.
        const QSignalBlocker block(FTabBar);
        FTabBar->setCurrentIndex(t);
    }
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* CurPage, bool GoForward) const
{
    const int n = PageCount();
    if (n == 0) return nullptr;
    auto at = std::find(FPages.begin(), FPages.end(), CurPage);
    // The search goes round the list from CurPage, skipping pages that have no visible tab or are
    // disabled. If CurPage is not in the list, it starts as if at the last page going forward or
    // the first going back, so page 0 or page n-1 is tried first. Going back from 0 with n of 4, k
    // of 1 gives ((-1)%4+4)%4, which is 3.
    int i = at == FPages.end() ? (GoForward ? n - 1 : 0) : int(at - FPages.begin());
    for (int k = 1; k <= n; ++k) {
        const int j = ((i + (GoForward ? k : -k)) % n + n) % n;
        TTabSheet* p = FPages[size_t(j)];
        // Returns null when the only page that qualifies is CurPage itself.
        if (p->TabVisible() && p->Enabled()) return p == CurPage ? nullptr : p;
    }
    return nullptr;
}

bool TPageControl::SelectNextPage(bool GoForward)
{
    TTabSheet* page = FindNextPage(ActivePage(), GoForward);
    if (!page) return false;
    TTabSheet* old = ActivePage();
    QWidget* focused = QApplication::focusWidget();
    const auto inside = [](TWinControl* c, QWidget* w) {
        return c && c->Widget() && w && (c->Widget() == w || c->Widget()->isAncestorOf(w));
    };
    // The focus is moved only if it was inside the old page. Otherwise it stays where it was, for
    // example on the tab row.
    const bool inPage = inside(old, focused);
    if (inPage && FTabBar) {
        // Leave the control first: its exit check may refuse, and the hidden
        // page would otherwise hand the focus wherever the toolkit likes.
        FTabBar->setFocus(Qt::OtherFocusReason);
        // If the focus is still in the old page, leaving was refused, so the page stays. The key
        // still counts as handled.
        if (inside(old, QApplication::focusWidget())) return true;
    }
    SetActivePage(page);
    if (!inPage || !page->Widget()) return true;
    // The first control of the page that Tab would reach.
    QWidget* sheet = page->Widget();
    // The focus chain cycles, so the walk stops when it comes back to the sheet. Only the sheet's
    // descendants are considered.
    for (QWidget* w = sheet->nextInFocusChain(); w && w != sheet; w = w->nextInFocusChain()) {
        if (!sheet->isAncestorOf(w)) continue;
        // Widgets with a focus proxy are skipped, because the proxy has its own place in the
        // chain.
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

void TPageControl::WndProc(TMessage& Message)
{
    if (Message.Msg == CM_DIALOGKEY) {
        // PageKeyDirection gives 0 for keys that do not turn pages. Only the sign of a non-zero
        // result is used.
        const int dir = PageKeyDirection(WORD(Message.WParam), TShiftState::FromBits(Message.LParam));
        QWidget* focused = QApplication::focusWidget();
        if (dir != 0 && FWidget && focused && (focused == FWidget || FWidget->isAncestorOf(focused))) {
            // A page control inside one of the pages turns its own pages.
            TWinControl::WndProc(Message);
            if (Message.Result == 0) Message.Result = SelectNextPage(dir > 0) ? 1 : 0;
            return;
        }
    }
    TWinControl::WndProc(Message);
}

// The tabs are rebuilt first, so the bar matches the new visibility before any new page is chosen.
void TPageControl::TabVisibleChanged(TTabSheet* p)
{
    RebuildTabs();
    if (p->TabVisible() || p != ActivePage()) return;
    // The active sheet lost its tab: the next sheet with a tab takes over.
    for (int k = 1; k < PageCount(); ++k) {
        // If no other sheet has a tab, the active sheet stays active without one.
        const int j = (FActive + k) % PageCount();
        if (FPages[size_t(j)]->TabVisible()) {
            SetActivePageIndex(j);
            return;
        }
    }
}

void TPageControl::RebuildTabs()
{
    if (!FTabBar || IsDestroying()) return;
    // Signals are blocked so that editing the tabs does not reach SetActivePageIndex through
    // currentChanged.
    const QSignalBlocker block(FTabBar);
    FTabPages.clear();
    for (int k = 0; k < PageCount(); ++k)
        if (FPages[size_t(k)]->TabVisible()) FTabPages.push_back(k);
    const int tabs = int(FTabPages.size());
    while (FTabBar->count() > tabs) FTabBar->removeTab(FTabBar->count() - 1);
    while (FTabBar->count() < tabs) FTabBar->addTab(QString());
    int current = -1;
    for (int t = 0; t < tabs; ++t) {
        // Existing tabs are reused and only the count is adjusted. Every text is rewritten, and
        // the current tab is the active page's tab, or none.
        FTabBar->setTabText(t, FPages[size_t(FTabPages[size_t(t)])]->Caption());
        if (FTabPages[size_t(t)] == FActive) current = t;
    }
    FTabBar->setCurrentIndex(current);
    LayoutPages();
}

void TPageControl::LayoutPages()
{
    // 20 is the tab height before the bar exists. With the default 289 by 193 and tabs 20 high,
    // the bar is at (2, 0, 285, 20) and each page at (4, 24, 281, 165).
    int tabH = FTabBar ? FTabBar->sizeHint().height() : 20;
    if (FTabBar) FTabBar->setGeometry(2, 0, std::max(FWidth - 4, 0), tabH);
    for (TTabSheet* p : FPages) p->SetBounds(4, tabH + 4, std::max(FWidth - 8, 0), std::max(FHeight - tabH - 8, 0));
}
