/*
 * Implements a data-aware grid on Qt Widgets. TGridWidget, a scroll area, hands its viewport's
 * paint, mouse, wheel, key and focus events to TDBGrid, each through GuardedInput. TDBGrid paints
 * the cells and turns the input into moves of the dataset's current record. The columns
 * (TDBGridColumns of TColumn, each with a TColumnTitle) either follow the dataset's visible fields
 * or are customised, and any property not assigned falls back to the grid's or the field's value.
 * TGridDataLink forwards the dataset's events to the grid, which makes a fresh in-place editor for
 * the current cell each time it is shown and keeps multi-selected rows as bookmarks in
 * TBookmarkList.
 */
#include "platform/ui/DBGrids.h"
#include "platform/ui/EventBridge.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "platform/core/TypInfo.h"
#include "platform/ui/ComboBoxes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/PaintCtrls.h"

// Question asked before Ctrl+Delete removes the current record while dgConfirmDelete is set (see
// KeyDownBase).
const char* const SDeleteRecordQuestion = "Delete record?";
const char* const SDeleteMultipleRecordsQuestion = "Delete all selected records?";

namespace {

// A TRect holds edges and a QRect holds an origin and a size: TRect(10, 20, 50, 40) becomes
// QRect(10, 20, 40, 20).
QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

}  // namespace

// ------------------------------------------------------------ TGridCanvas

TGridCanvas::TGridCanvas() = default;

// Fills with the brush colour; a painter is set only while PaintTo runs, so outside a paint this
// does nothing.
void TGridCanvas::FillRect(const TRect& r)
{
    // An empty or inverted rectangle, where Right <= Left or Bottom <= Top, draws nothing.
    if (!FPainter || r.Width() <= 0 || r.Height() <= 0) return;
    FPainter->fillRect(ToQRect(r), ColorToQColor(FBrush));
}

// Fills r with the brush, then writes the text with its top at y, clipped to r.
void TGridCanvas::TextRect(const TRect& r, int x, int y, const QString& text)
{
    if (!FPainter) return;
    FillRect(r);
    if (text.isEmpty()) return;
    // save and restore keep the clip, font and pen of one cell from leaking into the cells painted
    // after it.
    FPainter->save();
    FPainter->setClipRect(ToQRect(r), Qt::IntersectClip);
    FPainter->setFont(FFont.ToQFont());
    FPainter->setPen(ColorToQColor(FFont.Color()));
    QFontMetrics fm(FPainter->font());
    // drawText takes a baseline, so the ascent is added to make y the top of the text.
    FPainter->drawText(x, y + fm.ascent(), text);
    FPainter->restore();
}

// Draws the text centred vertically in r, with no background of its own: callers fill the cell
// first.
void TGridCanvas::TextAligned(const TRect& r, const QString& text, TAlignment alignment, bool wordWrap,
                              bool rightToLeft)
{
    if (!FPainter || text.isEmpty()) return;
    int flags = Qt::AlignVCenter;
    TAlignment a = alignment;
    // Right to left mirrors only the two justified alignments, so taLeftJustify draws flush right,
    // taRightJustify flush left, and taCenter stays centred.
    if (rightToLeft && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
    flags |= a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight : Qt::AlignHCenter;
    if (wordWrap) flags |= Qt::TextWordWrap;
    FPainter->save();
    FPainter->setClipRect(ToQRect(r), Qt::IntersectClip);
    FPainter->setFont(FFont.ToQFont());
    FPainter->setPen(ColorToQColor(FFont.Color()));
    FPainter->drawText(ToQRect(r), flags, text);
    FPainter->restore();
}

int TGridCanvas::TextWidth(const QString& text) const
{
    return QFontMetrics(FFont.ToQFont()).horizontalAdvance(text);
}

// Only the font counts: every text has the height of one line.
int TGridCanvas::TextHeight(const QString&) const { return QFontMetrics(FFont.ToQFont()).height(); }

void TGridCanvas::LineTo(int x, int y)
{
    if (FPainter) {
        FPainter->save();
        // Draws a 1-pixel pen in the pen colour; the painter state is restored, so the pen does
        // not carry over to later drawing.
        FPainter->setPen(QPen(ColorToQColor(FPen), 1));
        // Like the platform's LineTo, the end point itself is not drawn.
        if (x == FPos.X)
            FPainter->drawLine(x, FPos.Y, x, y > FPos.Y ? y - 1 : y + 1);
        else if (y == FPos.Y)
            FPainter->drawLine(FPos.X, y, x > FPos.X ? x - 1 : x + 1, y);
        else
            FPainter->drawLine(FPos.X, FPos.Y, x, y);
        FPainter->restore();
    }
    // The position moves even with no painter, so MoveTo and LineTo pairs stay in step whether or
    // not a paint is running.
    FPos = Point(x, y);
}

// Draws a dotted black outline just inside r; a rectangle 1 pixel wide or high, or smaller, is
// skipped.
void TGridCanvas::DrawFocusRect(const TRect& r)
{
    if (!FPainter || r.Width() <= 1 || r.Height() <= 1) return;
    FPainter->save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    FPainter->setPen(pen);
    FPainter->setBrush(Qt::NoBrush);
    // A 1-pixel outline drawn by drawRect covers width + 1 pixels, so 1 is taken off each size to
    // keep the line inside r: r 0..20 covers pixels 0..19.
    FPainter->drawRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
    FPainter->restore();
}

void TGridCanvas::Draw(int x, int y, const QImage& image, TColor transparent)
{
    if (!FPainter || image.isNull()) return;
    // clNone means no colour is transparent: the image is drawn as it is.
    if (transparent == clNone) {
        FPainter->drawImage(x, y, image);
        return;
    }
    // Converting to ARGB32 gives every pixel an alpha channel and works on a copy, leaving the
    // caller's image untouched.
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    // Only red, green and blue are compared, so the source pixel's alpha does not keep a pixel
    // from matching the key colour.
    const QRgb key = ColorToQColor(transparent).rgb() & 0xFFFFFF;
    for (int j = 0; j < img.height(); ++j) {
        // Every pixel whose RGB equals the key becomes 0, a fully transparent pixel in ARGB32.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(j));
        for (int i = 0; i < img.width(); ++i)
            if ((line[i] & 0xFFFFFF) == key) line[i] = 0;
    }
    FPainter->drawImage(x, y, img);
}

// ------------------------------------------------------------ TColumnTitle

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont(new TFont)
{
    // Any change of the title font marks it as the user's, except a copy made by
    // RefreshDefaultFont (see FSettingDefault there).
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    // A title starts with its grid's title font when the column already belongs to a grid.
    RefreshDefaultFont();
}

TColumnTitle::~TColumnTitle() { delete FFont; }

// Falls back step by step: an assigned caption, else the field's DisplayLabel, else the bare
// FieldName (the field is null while the dataset is closed or has no such field).
QString TColumnTitle::Caption() const
{
    if (FCaptionAssigned) return FCaption;
    if (TField* f = FColumn->Field()) return f->DisplayLabel();
    return FColumn->FieldName();
}

// Assigning even the current or an empty caption pins it: the field's label is no longer used
// until RestoreDefaults.
void TColumnTitle::SetCaption(const QString& v)
{
    FCaption = v;
    FCaptionAssigned = true;
    FColumn->Changed();
}

TAlignment TColumnTitle::Alignment() const { return FAlignmentAssigned ? FAlignment : taLeftJustify; }

void TColumnTitle::SetAlignment(TAlignment v)
{
    FAlignment = v;
    FAlignmentAssigned = true;
    FColumn->Changed();
}

// An unassigned colour follows the grid's FixedColor; a title without a grid gets clBtnFace.
TColor TColumnTitle::Color() const
{
    if (FColorAssigned) return FColor;
    TDBGrid* g = FColumn->Grid();
    return g ? g->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor v)
{
    FColor = v;
    FColorAssigned = true;
    FColumn->Changed();
}

// Reading the font first copies the grid's title font into an unassigned one, so a default title
// font follows later grid changes without any notification.
TFont* TColumnTitle::Font() const
{
    const_cast<TColumnTitle*>(this)->RefreshDefaultFont();
    return FFont;
}

void TColumnTitle::SetFont(TFont* v) { FFont->Assign(v); }

void TColumnTitle::FontChanged()
{
    // FSettingDefault is raised while RefreshDefaultFont copies the grid's font, so that copy does
    // not count as the user's choice.
    if (FSettingDefault) return;
    FFontAssigned = true;
    FColumn->Changed();
}

void TColumnTitle::RefreshDefaultFont()
{
    // An assigned font is never overwritten; with no grid there is nothing to copy.
    if (FFontAssigned) return;
    TDBGrid* g = FColumn->Grid();
    if (!g) return;
    FSettingDefault = true;
    // The copy is made only when the fonts differ, so a read of an unchanged font changes nothing.
    if (!(*FFont == *g->TitleFont())) FFont->Assign(g->TitleFont());
    FSettingDefault = false;
}

void TColumnTitle::RestoreDefaults()
{
    // The stored caption, alignment and colour values stay in their fields but are ignored until
    // assigned again.
    FCaptionAssigned = FAlignmentAssigned = FColorAssigned = FFontAssigned = false;
    RefreshDefaultFont();
    FColumn->Changed();
}

// Copies only what the source title has assigned; a property left default in the source keeps
// whatever this title had.
void TColumnTitle::Assign(TPersistent* Source)
{
    auto* t = dynamic_cast<TColumnTitle*>(Source);
    // A source of any other class goes to the base class's Assign.
    if (!t) return TPersistent::Assign(Source);
    if (t->FCaptionAssigned) SetCaption(t->FCaption);
    if (t->FAlignmentAssigned) SetAlignment(t->FAlignment);
    if (t->FColorAssigned) SetColor(t->FColor);
    if (t->FFontAssigned) SetFont(t->FFont);
}

// ----------------------------------------------------------------- TColumn

TColumn::TColumn(TCollection* Collection) : TCollectionItem(Collection), FFont(new TFont), FPickList(new TStringList)
{
    // The title is made first because RefreshDefaultFont and DefaultWidth reach it through FTitle.
    FTitle = new TColumnTitle(this);
    FFont->OnChange = [this](TObject*) { FontChanged(); };
    auto* cols = dynamic_cast<TDBGridColumns*>(Collection);
    // A column added while the collection is rebuilding from fields (FInternal) is not stored; any
    // other column counts as the user's and is kept.
    FStored = !(cols && cols->FInternal);
    // Copies the grid's font only when the column is already in a grid's collection.
    RefreshDefaultFont();
    // A column made by the user replaces the columns made from the fields.
    if (cols && FStored) {
        // Walks backwards so the deletions do not shift the items still to be visited; only the
        // unstored, field-made columns go, so an earlier user column survives.
        for (int i = cols->Count() - 1; i >= 0; --i) {
            TColumn* c = cols->Items(i);
            if (c != this && !c->FStored) delete c;
        }
    }
}

TColumn::~TColumn()
{
    delete FTitle;
    delete FPickList;
    delete FFont;
}

// Null while the column belongs to no collection, or to one that is not a grid's column list.
TDBGrid* TColumn::Grid() const
{
    auto* cols = dynamic_cast<TDBGridColumns*>(Collection());
    return cols ? cols->Grid() : nullptr;
}

// The field is cached and looked up again by name only when the grid's FFieldsStamp has moved on
// since the last lookup.
TField* TColumn::Field() const
{
    TDBGrid* g = Grid();
    if (!g) return nullptr;
    // The stamp is raised by InternalLayout, DataChanged, LinkActive, RebuildColumns and
    // SetFieldName, so any change of fields or layout makes every column look again.
    if (FFieldStamp != g->FFieldsStamp) {
        FFieldStamp = g->FFieldsStamp;
        FField = nullptr;
        TDataSet* ds = g->DataLink()->DataSet();
        // Stays null while the dataset is closed, the name is empty or no field has that name.
        if (ds && ds->Active() && !FFieldName.isEmpty()) FField = ds->FindField(FFieldName);
    }
    return FField;
}

// A null field empties the name, which leaves the column without a field.
void TColumn::SetField(TField* f)
{
    SetFieldName(f ? f->FieldName() : QString());
}

void TColumn::SetFieldName(const QString& v)
{
    // A column made from the fields that is given another field no longer
    // follows them: the columns become customised. Left default, the next
    // layout pass would make them anew in the fields' order and with their
    // default widths (a stored layout loaded item by item would be lost).
    if (!FStored && v != FFieldName)
        if (auto* cols = dynamic_cast<TDBGridColumns*>(Collection()); cols && !cols->FInternal)
            cols->SetState(csCustomized);
    // Setting FFieldStamp to 0 and raising the grid's stamp makes the next Field() call look up
    // the new name, for this column and for all the others.
    FFieldName = v;
    FFieldStamp = 0;
    if (TDBGrid* g = Grid()) ++g->FFieldsStamp;
    Changed();
}

// Unassigned columns follow their field: numeric fields are right-justified, the rest and columns
// without a field are left-justified.
TAlignment TColumn::Alignment() const { return FAlignmentAssigned ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment v)
{
    FAlignment = v;
    FAlignmentAssigned = true;
    Changed();
}

TAlignment TColumn::DefaultAlignment() const
{
    if (TField* f = Field()) {
        // Only the field's class decides: any TNumericField, whatever its own alignment.
        if (dynamic_cast<TNumericField*>(f)) return taRightJustify;
    }
    return taLeftJustify;
}

void TColumn::SetButtonStyle(TColumnButtonStyle v)
{
    FButtonStyle = v;
    Changed();
}

TColor TColumn::Color() const { return FColorAssigned ? FColor : DefaultColor(); }

void TColumn::SetColor(TColor v)
{
    FColor = v;
    FColorAssigned = true;
    Changed();
}

// An unassigned colour follows the grid's Color, or clWindow while the column has no grid.
TColor TColumn::DefaultColor() const
{
    TDBGrid* g = Grid();
    return g ? g->Color() : clWindow;
}

// As with the title, reading the font first copies the grid's font into an unassigned one.
TFont* TColumn::Font() const
{
    const_cast<TColumn*>(this)->RefreshDefaultFont();
    return FFont;
}

void TColumn::SetFont(TFont* v) { FFont->Assign(v); }

TFont* TColumn::DefaultFont() const
{
    TDBGrid* g = Grid();
    // Without a grid the column's own font is its default.
    return g ? g->Font() : FFont;
}

void TColumn::FontChanged()
{
    // A copy made by RefreshDefaultFont does not count as an assignment.
    if (FSettingDefault) return;
    FFontAssigned = true;
    Changed();
}

void TColumn::RefreshDefaultFont()
{
    if (FFontAssigned) return;
    TDBGrid* g = Grid();
    if (!g) return;
    FSettingDefault = true;
    // Copies the grid's main font, not its title font, and only when they differ.
    if (!(*FFont == *g->Font())) FFont->Assign(g->Font());
    FSettingDefault = false;
}

bool TColumn::ReadOnly() const { return FReadOnlyAssigned ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool v)
{
    FReadOnly = v;
    FReadOnlyAssigned = true;
    Changed();
}

// An unassigned column is read-only exactly when its field is; no field means not read-only.
bool TColumn::DefaultReadOnly() const
{
    TField* f = Field();
    return f && f->ReadOnly();
}

void TColumn::SetVisible(bool v)
{
    // Setting the current value again raises no change, so no layout pass.
    if (v == FVisible) return;
    FVisible = v;
    Changed();
}

// A negative FWidth means the default width, which is computed anew on each read.
int TColumn::Width() const { return FWidth >= 0 ? FWidth : DefaultWidth(); }

void TColumn::SetWidth(int v)
{
    // Negative widths are raised to 0, so a set width never goes back to the default; a width of 0
    // hides the column from painting, hit tests and key moves.
    if (v < 0) v = 0;
    if (v == FWidth) return;
    FWidth = v;
    Changed();
}

// Without a grid or a field the width is 64 pixels.
int TColumn::DefaultWidth() const
{
    TDBGrid* g = Grid();
    if (!g) return 64;
    TField* f = Field();
    if (!f) return 64;
    QFontMetrics fm(Font()->ToQFont());
    // The width fits DisplayWidth digits of the column's font, at most 50, plus 4 pixels:
    // DisplayWidth 10 and a '0' 7 pixels wide give 74.
    int w = std::min(f->DisplayWidth(), 50) * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    if (g->Options().Contains(dgTitles)) {
        QFontMetrics tm(FTitle->Font()->ToQFont());
        // With titles shown the caption may widen it: a caption 90 pixels wide gives max(74, 94) =
        // 94.
        w = std::max(w, tm.horizontalAdvance(FTitle->Caption()) + 4);
    }
    return w;
}

void TColumn::RestoreDefaults()
{
    FAlignmentAssigned = FColorAssigned = FFontAssigned = FReadOnlyAssigned = false;
    // -1 makes Width() compute the default again.
    FWidth = -1;
    FTitle->RestoreDefaults();
    RefreshDefaultFont();
    Changed();
}

void TColumn::Assign(TPersistent* Source)
{
    auto* c = dynamic_cast<TColumn*>(Source);
    if (!c) return TPersistent::Assign(Source);
    // The field name is always copied, and through SetFieldName, so a default column given another
    // name makes the collection customised.
    SetFieldName(c->FFieldName);
    if (c->FAlignmentAssigned) SetAlignment(c->FAlignment);
    if (c->FColorAssigned) SetColor(c->FColor);
    if (c->FFontAssigned) SetFont(c->FFont);
    if (c->FReadOnlyAssigned) SetReadOnly(c->FReadOnly);
    // These fields are copied directly, announcing nothing; the single Changed at the end
    // announces the whole copy.
    FButtonStyle = c->FButtonStyle;
    FDropDownRows = c->FDropDownRows;
    FExpanded = c->FExpanded;
    FImeMode = c->FImeMode;
    FImeName = c->FImeName;
    FPickList->Assign(c->FPickList);
    FPopupMenu = c->FPopupMenu;
    FVisible = c->FVisible;
    // The raw width is copied, so a source left at its default width (-1) gives a column that is
    // also at its default.
    FWidth = c->FWidth;
    FTitle->Assign(c->FTitle);
    Changed();
}

// The field name, or the class name for a column without one.
QString TColumn::DisplayName() const { return FFieldName.isEmpty() ? ClassName() : FFieldName; }

// ------------------------------------------------------------ TDBGridColumns

TDBGridColumns::TDBGridColumns(TDBGrid* grid)
    : TCollection([](TCollection* c) { return new TColumn(c); }),
      FGrid(grid)
{
}

// Customised as soon as any column is stored; an empty collection counts as default.
TDBGridColumnsState TDBGridColumns::State() const
{
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->FStored) return csCustomized;
    return csDefault;
}

// Switching to default throws away all columns and makes them from the fields; switching to
// customised keeps the current columns and marks them stored, so the next layout pass does not
// replace them.
void TDBGridColumns::SetState(TDBGridColumnsState v)
{
    if (v == State()) return;
    if (v == csDefault) {
        Clear();
        RebuildColumns();
    } else {
        for (int i = 0; i < Count(); ++i) Items(i)->FStored = true;
    }
}

void TDBGridColumns::RebuildColumns()
{
    // A customised collection is never rebuilt, nor one that has no grid.
    if (State() == csCustomized || !FGrid) return;
    TDataSet* ds = FGrid->DataLink()->DataSet();
    // BeginUpdate and EndUpdate hold back Update, so the grid is laid out once after the rebuild
    // and not once per column.
    BeginUpdate();
    // FInternal makes the new columns unstored and keeps each TColumn constructor from deleting
    // the others.
    FInternal = true;
    try {
        while (Count() > 0) delete Items(Count() - 1);
        // One column per visible field, in the dataset's field order; an inactive or missing
        // dataset leaves no columns.
        if (ds && ds->Active())
            for (TField* f : ds->FieldList())
                if (f->Visible()) Add()->FFieldName = f->FieldName();
    } catch (...) {
        // On a failure the flag and the update count are put back before the exception goes on, so
        // later column changes are handled normally.
        FInternal = false;
        EndUpdate();
        throw;
    }
    FInternal = false;
    // The columns' cached fields now belong to the old columns, so the stamp makes every Field()
    // look up again.
    ++FGrid->FFieldsStamp;
    EndUpdate();
}

void TDBGridColumns::RestoreDefaults()
{
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
    EndUpdate();
}

TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

// Any change of a column lays the grid out again, except while the grid is being destroyed.
void TDBGridColumns::Update(TCollectionItem*)
{
    if (FGrid && !FGrid->IsDestroying()) FGrid->InternalLayout();
}

void TDBGridColumns::Notify(TCollectionItem*, bool) {}

// ------------------------------------------------------------ TBookmarkList

int TBookmarkList::Compare(const TBookmark& a, const TBookmark& b) const
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    // With no active dataset the bookmarks are ordered by their keys alone.
    if (!ds || !ds->Active()) return a.Key < b.Key ? -1 : a.Key > b.Key ? 1 : 0;
    return ds->CompareBookmarks(a, b);
}

// Sorts only when the dataset's ViewStamp differs from the stamp of the last sort; a closed
// dataset counts as stamp 0.
void TBookmarkList::Sort()
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    quint64 stamp = ds && ds->Active() ? ds->ViewStamp() : 0;
    if (stamp == FStamp) return;
    FStamp = stamp;
    // A stable sort keeps the relative order of bookmarks that compare equal, such as records
    // outside the view.
    std::stable_sort(FList.begin(), FList.end(), [this](const TBookmark& a, const TBookmark& b) {
        return Compare(a, b) < 0;
    });
}

// Returns whether b is in the list; index is where b is, or where it would go to keep the list
// sorted.
bool TBookmarkList::Find(const TBookmark& b, int& index) const
{
    // Find is const but may need the list sorted first, which changes FList and FStamp.
    const_cast<TBookmarkList*>(this)->Sort();
    auto it = std::lower_bound(FList.begin(), FList.end(), b,
                               [this](const TBookmark& x, const TBookmark& y) { return Compare(x, y) < 0; });
    // When nothing matches, this insertion point is what SetCurrentRowSelected uses.
    index = int(it - FList.begin());
    // Records outside the view compare equal among themselves: look for the key.
    for (auto j = it; j != FList.end() && Compare(*j, b) == 0; ++j)
        if (*j == b) {
            index = int(j - FList.begin());
            return true;
        }
    return false;
}

int TBookmarkList::IndexOf(const TBookmark& b) const
{
    int i;
    return Find(b, i) ? i : -1;
}

bool TBookmarkList::CurrentRowSelected() const
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    // False with an inactive link, no or empty dataset, or no selection at all.
    if (!FGrid->DataLink()->Active() || !ds || ds->IsEmpty() || FList.empty()) return false;
    TBookmark b = ds->GetBookmark();
    // A record that gives no bookmark cannot be selected.
    if (b.IsNull()) return false;
    int i;
    return Find(b, i);
}

void TBookmarkList::SetCurrentRowSelected(bool v)
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    if (!FGrid->DataLink()->Active() || !ds || ds->IsEmpty()) return;
    TBookmark b = ds->GetBookmark();
    if (b.IsNull()) return;
    int i;
    // Find's index is also the insertion point, so inserting there keeps the list sorted for later
    // binary searches.
    const bool found = Find(b, i);
    // Asking for the state the record already has changes nothing and repaints nothing.
    if (found == v) return;
    if (v)
        FList.insert(FList.begin() + i, b);
    else
        FList.erase(FList.begin() + i);
    Changed();
}

void TBookmarkList::Clear()
{
    if (FList.empty()) return;
    FList.clear();
    Changed();
}

// Deletes every selected record that is still valid, working from the end of the list, and empties
// the list.
void TBookmarkList::Delete()
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    if (!ds) return;
    // DisableControls is paired with EnableControls on both the normal and the failing path, so a
    // failed delete does not leave the dataset's controls switched off.
    ds->DisableControls();
    try {
        while (!FList.empty()) {
            TBookmark b = FList.back();
            // Bookmarks of records that no longer exist are dropped without a delete.
            if (ds->BookmarkValid(b)) {
                ds->GotoBookmark(b);
                ds->Delete();
            }
            // An entry is removed only after its delete succeeded, so on a failure the bookmark
            // that failed and those before it stay selected.
            FList.pop_back();
        }
    } catch (...) {
        ds->EnableControls();
        Changed();
        throw;
    }
    ds->EnableControls();
    Changed();
}

// Drops the bookmarks the dataset no longer accepts; returns true and repaints only when at least
// one went.
bool TBookmarkList::Refresh()
{
    TDataSet* ds = FGrid->DataLink()->DataSet();
    if (!ds || !ds->Active()) return false;
    auto n = FList.size();
    FList.erase(std::remove_if(FList.begin(), FList.end(), [ds](const TBookmark& b) { return !ds->BookmarkValid(b); }),
                FList.end());
    // Resetting the stamp makes the next Find sort again, unless the dataset's ViewStamp is itself
    // 0.
    FStamp = 0;
    if (n != FList.size()) {
        Changed();
        return true;
    }
    return false;
}

// A change of selection repaints the whole grid, since selected rows may be anywhere in it.
void TBookmarkList::Changed() { FGrid->Invalidate(); }

// ------------------------------------------------------------ TInplaceEdit

TInplaceEdit::~TInplaceEdit()
{
    // FEdit is a QPointer, so a widget already deleted with the viewport is not deleted twice.
    if (FEdit) delete FEdit.data();
}

QString TInplaceEdit::Text() const
{
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data())) return c->currentText();
    if (auto* e = qobject_cast<QLineEdit*>(FEdit.data())) return e->text();
    return QString();
}

void TInplaceEdit::SetText(const QString& v)
{
    // FSetting keeps EditorTextChanged from treating text put in by code as typed by the user.
    FSetting = true;
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data())) {
        // i is -1 when no item has exactly this text.
        int i = c->findText(v);
        // An editable combo shows the text even when no item matches; a closed list selects the
        // matching item, or none at all for -1.
        if (c->isEditable())
            c->setEditText(v);
        else
            c->setCurrentIndex(i);
        // An editable combo whose text matches an item also selects that item.
        if (c->isEditable() && i >= 0) c->setCurrentIndex(i);
    } else if (auto* e = qobject_cast<QLineEdit*>(FEdit.data())) {
        e->setText(v);
    }
    FSetting = false;
}

// Visible relative to the viewport, so it stays true while the grid itself is hidden.
bool TInplaceEdit::Visible() const { return FEdit && FEdit->isVisibleTo(FEdit->parentWidget()); }

QWidget* TInplaceEdit::Widget() const { return FEdit; }

QStringList TInplaceEdit::Items() const
{
    QStringList l;
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data()))
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
}

bool TInplaceEdit::DroppedDown() const
{
    auto* c = qobject_cast<QComboBox*>(FEdit.data());
    // A combo's list is open while its popup view is visible; a line edit never drops down.
    return c && c->view() && c->view()->isVisible();
}

void TInplaceEdit::DropDown()
{
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data())) c->showPopup();
}

void TInplaceEdit::CloseUp(bool)
{
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data())) c->hidePopup();
}

void TInplaceEdit::SelectAll()
{
    // A combo that is not editable has no line edit and so no text to select.
    if (auto* c = qobject_cast<QComboBox*>(FEdit.data())) {
        if (c->lineEdit()) c->lineEdit()->selectAll();
    } else if (auto* e = qobject_cast<QLineEdit*>(FEdit.data())) {
        e->selectAll();
    }
}

// ------------------------------------------------------------ the widget

class TGridWidget : public QAbstractScrollArea {
public:
    // The grid owns the widget's behaviour; the widget only translates Qt events into calls on the
    // grid.
    explicit TGridWidget(TDBGrid* grid, QWidget* parent) : QAbstractScrollArea(parent), FGrid(grid)
    {
        setFrameShape(QFrame::StyledPanel);
        setFocusPolicy(Qt::StrongFocus);
        // Mouse tracking delivers moves with no button held, so MouseMove and OnMouseMove see
        // every move.
        viewport()->setMouseTracking(true);
        // Paint fills the whole clip itself, so Qt need not clear the viewport first.
        viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // actionTriggered fires only for the user's actions on the bar, with sliderPosition
        // already at the new place, so the grid moves the record to that view row.
        connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
            // FSyncing is set while UpdateScrollBars writes the bars, so writing them does not
            // move the record or the columns again.
            if (FSyncing) return;
            FGrid->GuardedInput([this] { FGrid->VScrollTo(verticalScrollBar()->sliderPosition()); });
        });
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
            if (FSyncing) return;
            // The bar counts only scrollable columns: with one fixed column, a value of 2 makes
            // column 3 the left one.
            FGrid->GuardedInput([&] { FGrid->SetLeftCol(FGrid->FixedCount() + v); });
        });
    }
    // Not owned; the grid creates this widget in CreateWidget and keeps a pointer back to it.
    TDBGrid* FGrid;
    bool FSyncing = false;
    // Handed by reference to CallPaintHandler on each paint.
    bool FPaintFailed = false;

protected:
    bool viewportEvent(QEvent* e) override
    {
        // Without a grid every event gets the default handling.
        if (!FGrid) return QAbstractScrollArea::viewportEvent(e);
        switch (e->type()) {
        case QEvent::Paint: {
            // Qt's rectangle is inclusive and TRect's is not, so 1 is added to its right and
            // bottom: QRect(0, 0, 100, 50) becomes Rect(0, 0, 100, 50).
            QPainter p(viewport());
            auto* pe = static_cast<QPaintEvent*>(e);
            QRect r = pe->rect();
            CallPaintHandler(FPaintFailed,
                             [&] { FGrid->PaintTo(&p, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1)); });
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* me = static_cast<QMouseEvent*>(e);
            // Any button other than right or middle counts as left.
            TMouseButton b = me->button() == Qt::RightButton ? mbRight
                             : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
            TShiftState s = ShiftStateOf(me->modifiers(), me->buttons());
            // A double click arrives as a press with ssDouble in the shift state; GridMouseDown
            // turns it into DblClick.
            if (e->type() == QEvent::MouseButtonDblClick) s += ssDouble;
            FGrid->GuardedInput([&] { FGrid->MouseDown(b, s, me->position().toPoint().x(), me->position().toPoint().y()); });
            return true;
        }
        case QEvent::MouseMove: {
            auto* me = static_cast<QMouseEvent*>(e);
            FGrid->GuardedInput([&] {
                FGrid->MouseMove(ShiftStateOf(me->modifiers(), me->buttons()), me->position().toPoint().x(),
                                 me->position().toPoint().y());
            });
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            TMouseButton b = me->button() == Qt::RightButton ? mbRight
                             : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
            FGrid->GuardedInput([&] {
                FGrid->MouseUp(b, ShiftStateOf(me->modifiers(), me->buttons()), me->position().toPoint().x(),
                               me->position().toPoint().y());
            });
            return true;
        }
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(e);
            // Only the sign of the vertical delta counts: each wheel event moves by one record,
            // however far the wheel turned.
            int dy = we->angleDelta().y();
            if (dy != 0) {
                QPoint p = we->position().toPoint();
                // Turning down (a negative delta) gives +1, the next record; turning up gives -1.
                FGrid->GuardedInput([&] { FGrid->DoMouseWheel(dy < 0 ? 1 : -1, ShiftStateOf(we->modifiers()), Point(p.x(), p.y())); });
            }
            // Wheel events are consumed even when they have no vertical part.
            return true;
        }
        case QEvent::Resize:
            // A new viewport size changes how many rows fit, so the buffer and bars are fitted
            // before the default handling.
            FGrid->UpdateRowCount();
            break;
        default: break;
        }
        return QAbstractScrollArea::viewportEvent(e);
    }
    // Nothing is scrolled pixel by pixel: the grid repaints from LeftCol and the dataset's
    // position.
    void scrollContentsBy(int, int) override {}
    bool focusNextPrevChild(bool next) override
    {
        // Tab stays in the grid when it moves between the columns.
        if (FGrid && FGrid->Options().Contains(dgTabs)) return false;
        // Returning false keeps Tab in keyPressEvent, where KeyDownBase moves between the columns.
        return QAbstractScrollArea::focusNextPrevChild(next);
    }
public:
    // Tab or Shift+Tab pressed in the cell's editor of a grid where Tab
    // does not move between the columns: the focus goes from the grid to
    // the next or previous control, as from the grid itself (the editor is
    // no stop of its own in the window's order).
    void LeaveByTab(bool next)
    {
        // The grid takes the focus first, so the move to the next or previous control starts from
        // the grid and not from the editor.
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        // Should the grid not get the focus, the focus stays where it is.
        if (hasFocus()) QAbstractScrollArea::focusNextPrevChild(next);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The base handler is not called: every key goes to the grid's own handling.
        if (!FGrid) return;
        FGrid->GuardedInput([&] { FGrid->QtKey(e); });
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusInEvent(e);
        // Repaints so the focus rectangle and the selection colours follow the focus.
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QAbstractScrollArea::focusOutEvent(e);
        // Losing the focus may throw away an untouched new row (see FocusLost).
        if (FGrid) FGrid->GuardedInput([&] { FGrid->FocusLost(); });
        viewport()->update();
    }
};

// ------------------------------------------------------------ TDBGrid

TDBGrid::TDBGrid(TComponent* AOwner) : TWinControl(AOwner)
{
    FDataLink = new TGridDataLink(this);
    FColumns = new TDBGridColumns(this);
    FSelectedRows = new TBookmarkList(this);
    FEditor = new TInplaceEdit(this);
    FTitleFont = new TFont;
    // The title font starts as a copy of the grid's font and afterwards changes on its own.
    FTitleFont->Assign(Font());
    FTitleFont->OnChange = [this](TObject*) {
        // A changed title font changes the title row's height, so the layout is run again.
        FDefaultRowHeightValid = false;
        InternalLayout();
    };
    SetColor(clWindow);
    SetParentColor(false);
    SetTabStop(true);
    // The size a new grid starts with, before any SetBounds of its user.
    SetBounds(0, 0, 320, 120);
    // Row heights are measured from the grid's font once at construction and again on each font
    // change.
    ComputeRowHeight();
}

TDBGrid::~TDBGrid()
{
    // Raised first, so that the layout, row-count and link handlers called while the parts below
    // are deleted return at once.
    Destroying();
    // The focus watch holds a lambda on this grid and must go before the grid does.
    StopKeepingNewRow();
    // Detaching the link first means the dataset no longer calls back into a half-destroyed grid.
    FDataLink->SetDataSource(nullptr);
    delete FEditor;
    FEditor = nullptr;
    // After the editor: its widgets may still send it events while they go.
    delete FEditorFilter;
    FEditorFilter = nullptr;
    delete FSelectedRows;
    delete FColumns;
    // InternalLayout checks FColumns, so any layout request arriving later finds it null and does
    // nothing.
    FColumns = nullptr;
    delete FDataLink;
    delete FTitleFont;
}

TDataSource* TDBGrid::DataSource() const { return FDataLink->DataSource(); }

// Unchanged sources are ignored; otherwise the free notification moves from the old source to the
// new one, so the grid hears when its source is destroyed.
void TDBGrid::SetDataSource(TDataSource* v)
{
    if (v == FDataLink->DataSource()) return;
    if (FDataLink->DataSource()) FDataLink->DataSource()->RemoveFreeNotification(this);
    FDataLink->SetDataSource(v);
    if (v) v->FreeNotification(this);
    // Lays the grid out for the new link, whether or not it is active.
    LinkActive(FDataLink->Active());
}

void TDBGrid::Notification(TComponent* AComponent, TOperation Operation)
{
    TWinControl::Notification(AComponent, Operation);
    // A source destroyed under the grid is dropped and the grid is handled as inactive.
    if (Operation == opRemove && FDataLink && AComponent == FDataLink->DataSource()) {
        FDataLink->SetDataSource(nullptr);
        LinkActive(false);
    }
}

// A data column index: 0 is the first column after the indicator.
TField* TDBGrid::Fields(int i) const { return i >= 0 && i < FColumns->Count() ? FColumns->Items(i)->Field() : nullptr; }

void TDBGrid::SetOptions(TDBGridOptions v)
{
    if (v == FOptions) return;
    // Only the titles and the indicator change the raw row and column numbers, so only they need
    // the full layout below.
    const bool layout = (v.Contains(dgTitles) != FOptions.Contains(dgTitles)) ||
                        (v.Contains(dgIndicator) != FOptions.Contains(dgIndicator));
    // The data column and the number of frozen data columns are kept across the change of the
    // indicator offset.
    const int dataCol = SelectedIndex();
    const int frozen = FFixedCols - IndicatorOffset();
    // Row selection and the cell editor are exclusive: dgRowSelect takes away dgEditing and
    // dgAlwaysShowEditor.
    if (v.Contains(dgRowSelect)) v -= TDBGridOptions{dgEditing, dgAlwaysShowEditor};
    FOptions = v;
    if (!v.Contains(dgEditing) && FEditorMode) HideEditor();
    if (!v.Contains(dgMultiSelect)) FSelectedRows->Clear();
    if (layout) {
        // With the indicator turned off, FFixedCols 2 (indicator and one frozen column) and FCol 3
        // become FFixedCols 1 and FCol 2: the same data column stays current.
        FFixedCols = std::max(frozen, 0) + IndicatorOffset();
        FCol = std::clamp(dataCol + IndicatorOffset(), FFixedCols == IndicatorOffset() ? IndicatorOffset() : 0,
                          std::max(ColCount() - 1, IndicatorOffset()));
        FLeftCol = std::max(FLeftCol, FFixedCols);
        InternalLayout();
    } else {
        UpdateRowCount();
    }
    // dgAlwaysShowEditor opens the editor at once, if CanEditShow allows it.
    if (v.Contains(dgAlwaysShowEditor) && !FEditorMode) ShowEditor();
    Invalidate();
}

void TDBGrid::SetReadOnly(bool v)
{
    if (v == FReadOnly) return;
    FReadOnly = v;
    // Making the grid read-only closes the editor without writing its text.
    if (v && FEditorMode) HideEditor();
    Invalidate();
}

void TDBGrid::SetFixedColor(TColor v)
{
    FFixedColor = v;
    Invalidate();
}

// The grid's own font feeds the row height and every column that has no font of its own.
void TDBGrid::FontChanged()
{
    TWinControl::FontChanged();
    // The cached height is dropped, so ComputeRowHeight measures the new font.
    FDefaultRowHeightValid = false;
    for (int i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->RefreshDefaultFont();
    ComputeRowHeight();
    InternalLayout();
}

void TDBGrid::ColorChanged()
{
    TWinControl::ColorChanged();
    Invalidate();
}

void TDBGrid::ComputeRowHeight()
{
    // Computed once and cached; SetDefaultRowHeight and FontChanged decide when it is taken again.
    if (FDefaultRowHeightValid) return;
    QFontMetrics fm(Font()->ToQFont());
    // A 16-pixel font gives rows of 19 pixels, or 20 with dgRowLines.
    FDefaultRowHeight = fm.height() + 3;
    if (FOptions.Contains(dgRowLines)) ++FDefaultRowHeight;
    FDefaultRowHeightValid = true;
}

// ---- geometry

int TDBGrid::TitleOffset() const { return FOptions.Contains(dgTitles) ? 1 : 0; }

int TDBGrid::RowHeights(int row) const
{
    // Title rows use an explicit FTitleHeight when set (0 or more), otherwise the larger of a data
    // row and the title font plus 4; every data row has the same height.
    if (row < TitleOffset()) {
        if (FTitleHeight >= 0) return FTitleHeight;
        QFontMetrics fm(FTitleFont->ToQFont());
        return std::max(FDefaultRowHeight, fm.height() + 4);
    }
    return FDefaultRowHeight;
}

void TDBGrid::SetRowHeights(int row, int v)
{
    // Only a title row's height is stored, and a negative height becomes 0.
    if (row < TitleOffset())
        FTitleHeight = std::max(v, 0);
    UpdateRowCount();
    Invalidate();
}

void TDBGrid::SetDefaultRowHeight(int v)
{
    // Zero and negative heights are ignored.
    if (v <= 0) return;
    FDefaultRowHeight = v;
    // Marked valid, so ComputeRowHeight keeps this height until the font changes.
    FDefaultRowHeightValid = true;
    UpdateRowCount();
    Invalidate();
}

// Takes a raw column number, the indicator included: the indicator has IndicatorWidth, a missing
// or hidden column has 0.
int TDBGrid::ColWidths(int col) const
{
    if (col < IndicatorOffset()) return IndicatorWidth();
    TColumn* c = RawColumn(col);
    if (!c || !c->Showing()) return 0;
    return c->Width();
}

void TDBGrid::SetColWidths(int col, int v)
{
    if (TColumn* c = RawColumn(col)) {
        c->SetWidth(v);
        ColWidthsChanged();
    }
}

// The indicator and columns outside the grid are never tab stops; a column with no entry in
// FTabStops is one.
bool TDBGrid::TabStops(int col) const
{
    if (col < IndicatorOffset() || col >= ColCount()) return false;
    if (size_t(col) < FTabStops.size()) return FTabStops[size_t(col)] != 0;
    return true;
}

void TDBGrid::SetTabStops(int col, bool v)
{
    if (col < 0) return;
    // New entries default to 1, so growing the list for one column leaves the columns before it as
    // tab stops.
    if (FTabStops.size() <= size_t(col)) FTabStops.resize(size_t(col) + 1, 1);
    FTabStops[size_t(col)] = v ? 1 : 0;
}

// Maps a raw column to a column object: with the indicator shown, raw 3 is column 2; raw 0 is the
// indicator and gives null.
TColumn* TDBGrid::RawColumn(int ACol) const
{
    int i = ACol - IndicatorOffset();
    return i >= 0 && i < FColumns->Count() ? FColumns->Items(i) : nullptr;
}

int TDBGrid::ViewClientWidth() const
{
    // Once the widget exists the viewport's size counts; before that the client size less 4
    // pixels, never below 0.
    if (FGridWidget) return FGridWidget->viewport()->width();
    return std::max(ClientWidth() - 4, 0);
}

int TDBGrid::ViewClientHeight() const
{
    if (FGridWidget) return FGridWidget->viewport()->height();
    return std::max(ClientHeight() - 4, 0);
}

// Viewport height 120, a 20-pixel title with a 1-pixel line and 19-pixel rows with lines: (120 -
// 21) / 20 = 4 rows. At least 1 row always fits.
int TDBGrid::DataRowsFit() const
{
    int h = ViewClientHeight();
    for (int r = 0; r < TitleOffset(); ++r) h -= RowHeights(r) + RowLineWidth();
    int rh = FDefaultRowHeight + RowLineWidth();
    return std::max(1, h / std::max(rh, 1));
}

// An empty or closed dataset still has one (blank) data row.
int TDBGrid::RowCount() const { return TitleOffset() + std::max(FDataLink->RecordCount(), 1); }

int TDBGrid::VisibleRowCount() const { return DataRowsFit(); }

// The grid keeps no row of its own: the current row is the dataset's current view row less the
// buffer's first record, below the titles. FirstRecord 10, current 13 and titles give row 4.
int TDBGrid::Row() const
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) return TitleOffset();
    return TitleOffset() + std::max(ds->CurrentViewRow() - FDataLink->FirstRecord(), 0);
}

// Gives the x of a raw column in the viewport, or -1 when the column is not on screen.
int TDBGrid::ColLeft(int ACol) const
{
    int x = 0;
    for (int c = 0; c < FFixedCols && c < ColCount(); ++c) {
        if (c == ACol) return x;
        int w = ColWidths(c);
        // Indicator columns take their place even at width 0; hidden frozen columns take none.
        if (w > 0 || c < IndicatorOffset()) x += w + ColLineWidth();
    }
    if (ACol < FFixedCols) return -1;
    // Scrollable columns left of LeftCol are scrolled out of view.
    if (ACol < FLeftCol) return -1;
    for (int c = FLeftCol; c < ColCount(); ++c) {
        if (c == ACol) return x;
        int w = ColWidths(c);
        if (w > 0) x += w + ColLineWidth();
        // A column that starts inside the viewport is returned even when it is cut off at the
        // right; one starting past the right edge gets -1.
        if (x > ViewClientWidth()) return -1;
    }
    return -1;
}

// Data rows all have one height, so their top is computed without a loop: row 4 below one 21-pixel
// title with 20-pixel rows starts at 21 + 3 * 20 = 81.
int TDBGrid::RowTop(int ARow) const
{
    int y = 0;
    if (ARow < TitleOffset()) {
        for (int r = 0; r < ARow; ++r) y += RowHeights(r) + RowLineWidth();
        return y;
    }
    for (int r = 0; r < TitleOffset(); ++r) y += RowHeights(r) + RowLineWidth();
    return y + (ARow - TitleOffset()) * (FDefaultRowHeight + RowLineWidth());
}

// Gives an empty TRect for a column off screen or hidden, and for a data row below those that fit.
TRect TDBGrid::CellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0) return TRect{};
    int x = ColLeft(ACol);
    if (x < 0) return TRect{};
    int w = ColWidths(ACol);
    if (w <= 0) return TRect{};
    if (ARow >= TitleOffset() + DataRowsFit()) return TRect{};
    int y = RowTop(ARow);
    return Rect(x, y, x + w, y + RowHeights(ARow));
}

// When a corner cell is hidden, the nearest visible cell inside the range stands in for it; if
// none is found the box is empty.
TRect TDBGrid::BoxRect(int ALeft, int ATop, int ARight, int ABottom) const
{
    TRect a = CellRect(ALeft, ATop), b = CellRect(ARight, ABottom);
    if (a.Width() == 0) {
        for (int c = ALeft; c <= ARight && a.Width() == 0; ++c) a = CellRect(c, ATop);
    }
    if (b.Width() == 0) {
        for (int c = ARight; c >= ALeft && b.Width() == 0; --c) b = CellRect(c, ABottom);
    }
    if (a.Width() == 0 || b.Width() == 0) return TRect{};
    return Rect(a.Left, a.Top, b.Right, b.Bottom);
}

// Gives the raw cell under a point, or the default coordinate when none is there.
TGridCoord TDBGrid::MouseCoord(int X, int Y) const
{
    TGridCoord c;
    if (X < 0 || Y < 0 || X >= ViewClientWidth() || Y >= ViewClientHeight()) return c;
    for (int col = 0; col < ColCount(); ++col) {
        int l = ColLeft(col);
        if (l < 0) continue;
        int w = ColWidths(col);
        if (w <= 0) continue;
        // Each column's hit area includes the line to its right, so a click on a grid line picks
        // the cell left of it.
        if (X >= l && X < l + w + ColLineWidth()) {
            c.X = col;
            break;
        }
    }
    if (c.X < 0) return TGridCoord{};
    int y = 0;
    for (int r = 0; r < TitleOffset(); ++r) {
        int h = RowHeights(r) + RowLineWidth();
        if (Y < y + h) {
            c.Y = r;
            return c;
        }
        y += h;
    }
    int rh = FDefaultRowHeight + RowLineWidth();
    // Data rows are found by division, as they all have one height.
    int r = (Y - y) / std::max(rh, 1);
    // Points below the last record give no cell; an empty dataset still answers for its one blank
    // row.
    if (r >= std::max(FDataLink->RecordCount(), 1)) return TGridCoord{};
    c.Y = TitleOffset() + r;
    return c;
}

// Counts the columns from LeftCol that fit entirely in the viewport; a partly shown column at the
// right is not counted.
int TDBGrid::VisibleColCount() const
{
    int n = 0;
    for (int c = FLeftCol; c < ColCount(); ++c) {
        int l = ColLeft(c);
        if (l < 0) break;
        if (l + ColWidths(c) <= ViewClientWidth()) ++n;
    }
    return n;
}

// True within 2 pixels of a column's right edge, in a title row, while dgColumnResize is set.
bool TDBGrid::IsColumnResizePoint(int X, int Y) const
{
    if (!FOptions.Contains(dgColumnResize)) return false;
    TGridCoord c = MouseCoord(X, Y);
    if (c.Y < 0 || c.Y >= TitleOffset()) return false;
    for (int col = IndicatorOffset(); col < ColCount(); ++col) {
        int l = ColLeft(col);
        if (l < 0 || ColWidths(col) <= 0) continue;
        int right = l + ColWidths(col);
        if (std::abs(X - right) <= 2) return true;
    }
    return false;
}

// The first column whose right edge is within 2 pixels of X; the row is not checked here.
int TDBGrid::ResizeColumnAt(int X) const
{
    for (int col = IndicatorOffset(); col < ColCount(); ++col) {
        int l = ColLeft(col);
        if (l < 0 || ColWidths(col) <= 0) continue;
        if (std::abs(X - (l + ColWidths(col))) <= 2) return col;
    }
    return -1;
}

void TDBGrid::SetFixedCount(int v)
{
    // The frozen count never drops below the indicator, and LeftCol and Col are pushed past the
    // frozen columns.
    v = std::max(v, IndicatorOffset());
    FFixedCols = v;
    if (FLeftCol < FFixedCols) FLeftCol = FFixedCols;
    if (FCol < FFixedCols && ColCount() > FFixedCols) FCol = FFixedCols;
    UpdateScrollBars();
    Invalidate();
}

void TDBGrid::SetLeftCol(int v)
{
    // The left column stays between the first scrollable column and the last column.
    v = std::clamp(v, FFixedCols, std::max(ColCount() - 1, FFixedCols));
    if (v == FLeftCol) return;
    FLeftCol = v;
    PlaceEditor();
    UpdateScrollBars();
    Invalidate();
    TopLeftChanged();
}

// ---- current cell

int TDBGrid::SelectedIndex() const { return FCol - IndicatorOffset(); }

// Takes a data column index; SetCol clamps it.
void TDBGrid::SetSelectedIndex(int v) { SetCol(v + IndicatorOffset()); }

TField* TDBGrid::SelectedField() const
{
    TColumn* c = RawColumn(FCol);
    return c ? c->Field() : nullptr;
}

void TDBGrid::SetSelectedField(TField* f)
{
    // A null field, or one no column shows, leaves the current column as it is.
    if (!f) return;
    for (int i = 0; i < FColumns->Count(); ++i)
        if (FColumns->Items(i)->Field() == f) {
            SetSelectedIndex(i);
            return;
        }
}

// Order matters: pending editor text is written, OnColExit runs, the column changes and is
// scrolled into view, the editor is made again for the new column, and only then does OnColEnter
// run.
void TDBGrid::SetCol(int v)
{
    // With no data columns the current column rests on the indicator offset.
    if (ColCount() <= IndicatorOffset()) {
        FCol = IndicatorOffset();
        return;
    }
    v = std::clamp(v, IndicatorOffset(), ColCount() - 1);
    if (v == FCol) return;
    // Writing the editor's text first puts what was typed into the old column's field.
    if (FEditorMode) UpdateData();
    DoColExit();
    const int old = FCol;
    FCol = v;
    // Keep the current column on the screen.
    if (FCol >= FFixedCols) {
        if (FCol < FLeftCol) SetLeftCol(FCol);
        else {
            // Moves LeftCol right one at a time until the whole column fits or it becomes the left
            // column itself.
            while (FLeftCol < FCol && (ColLeft(FCol) < 0 || ColLeft(FCol) + ColWidths(FCol) > ViewClientWidth()))
                SetLeftCol(FLeftCol + 1);
        }
    }
    InvalidateCell(old, Row());
    InvalidateCell(FCol, Row());
    if (FEditorMode) {
        // The editor is hidden and shown again because a new column may need another kind of
        // editor (list or line edit).
        HideEditor();
        if (FOptions.Contains(dgAlwaysShowEditor) || FEditorWanted) ShowEditor();
    }
    if (OnColEnter) OnColEnter(this);
}

void TDBGrid::DoColExit()
{
    // A handler that sets the column again within OnColExit does not run OnColExit a second time.
    if (FInColExit) return;
    FInColExit = true;
    try {
        if (OnColExit) OnColExit(this);
    } catch (...) {
        // The guard is dropped before the exception goes on, so later column exits still call the
        // handler.
        FInColExit = false;
        throw;
    }
    FInColExit = false;
}

// Moves to RawCol, skipping hidden columns in the given direction and turning back at either end.
void TDBGrid::MoveCol(int RawCol, int Direction)
{
    if (ColCount() <= IndicatorOffset()) return;
    int c = std::clamp(RawCol, IndicatorOffset(), ColCount() - 1);
    // Skip hidden columns in the direction of travel.
    int step = Direction == 0 ? 1 : Direction;
    // The guard stops after ColCount steps, so a grid whose columns are all hidden still ends.
    // Columns 1..4 with 3 and 4 hidden: MoveCol(3, 1) goes 3, 4, past the end, back to 4, 3 and
    // settles on 2.
    int guard = ColCount();
    while (guard-- > 0 && ColWidths(c) <= 0) {
        c += step;
        if (c >= ColCount() || c < IndicatorOffset()) {
            step = -step;
            c = std::clamp(c, IndicatorOffset(), ColCount() - 1);
        }
    }
    SetCol(c);
}

bool TDBGrid::IsCurrentRow(int ARow) const { return FDataLink->Active() && ARow == Row(); }

// ---- layout and data events

void TDBGrid::BeginLayout() { ++FLayoutCount; }

// Only the outermost EndLayout runs a layout that was asked for in between, and runs it only once.
void TDBGrid::EndLayout()
{
    if (FLayoutCount > 0 && --FLayoutCount == 0 && FLayoutPending) {
        FLayoutPending = false;
        InternalLayout();
    }
}

void TDBGrid::InternalLayout()
{
    if (IsDestroying() || !FColumns) return;
    // Inside BeginLayout and EndLayout the pass is only noted and runs at the end.
    if (FLayoutCount > 0) {
        FLayoutPending = true;
        return;
    }
    // Any layout pass makes the columns' cached fields stale.
    ++FFieldsStamp;
    // Default columns are compared with the visible fields' names in order and rebuilt only when
    // they differ, so an unchanged dataset keeps its columns and their widths.
    if (FColumns->State() == csDefault && !FColumns->FInternal && FColumns->UpdateCount() == 0) {
        // Default columns follow the dataset's visible fields.
        bool same = true;
        TDataSet* ds = FDataLink->DataSet();
        std::vector<QString> want;
        if (ds && FDataLink->Active())
            for (TField* f : ds->FieldList())
                if (f->Visible()) want.push_back(f->FieldName());
        if (int(want.size()) != FColumns->Count()) same = false;
        for (int i = 0; same && i < FColumns->Count(); ++i)
            if (FColumns->Items(i)->FieldName() != want[size_t(i)]) same = false;
        if (!same) {
            // The count is raised around the rebuild, so the column changes the rebuild announces
            // are noted as pending instead of starting a layout pass within this one.
            FLayoutCount++;
            try {
                FColumns->RebuildColumns();
            } catch (...) {
                FLayoutCount--;
                throw;
            }
            FLayoutCount--;
        }
    }
    // Indices are clamped after the columns may have changed: the frozen columns fall back to the
    // indicator, and LeftCol and Col are kept inside the columns.
    if (FFixedCols > ColCount()) FFixedCols = std::max(IndicatorOffset(), 1 <= ColCount() ? IndicatorOffset() : 0);
    if (FFixedCols < IndicatorOffset()) FFixedCols = IndicatorOffset();
    if (FLeftCol < FFixedCols) FLeftCol = FFixedCols;
    if (FLeftCol >= ColCount()) FLeftCol = std::max(FFixedCols, ColCount() - 1);
    if (FCol >= ColCount()) FCol = std::max(IndicatorOffset(), ColCount() - 1);
    if (FCol < IndicatorOffset()) FCol = IndicatorOffset();
    // Tab stops are given only to columns without an entry, so a tab stop set earlier survives the
    // layout.
    SetColumnAttributes();
    UpdateRowCount();
    LayoutChanged();
    PlaceEditor();
    Invalidate();
}

void TDBGrid::LayoutChanged() {}

// A new column is a tab stop exactly when it is shown; entries past the last column are cut off.
void TDBGrid::SetColumnAttributes()
{
    for (int c = IndicatorOffset(); c < ColCount(); ++c) {
        TColumn* col = RawColumn(c);
        if (size_t(c) < FTabStops.size()) continue;
        SetTabStops(c, col && col->Showing());
    }
    if (FTabStops.size() > size_t(ColCount())) FTabStops.resize(size_t(ColCount()));
}

// The link's buffer is sized to the rows that fit, so the dataset holds the records that are
// drawn.
void TDBGrid::UpdateRowCount()
{
    if (IsDestroying()) return;
    const int fit = DataRowsFit();
    if (FDataLink->BufferCount() != fit) FDataLink->SetBufferCount(fit);
    UpdateScrollBars();
    CheckTopLeft();
    PlaceEditor();
    Invalidate();
}

// The vertical bar spans the whole dataset's view rows and shows the current one; the horizontal
// bar spans the scrollable columns.
void TDBGrid::UpdateScrollBars()
{
    if (!FGridWidget) return;
    TDataSet* ds = FDataLink->DataSet();
    // FSyncing keeps the bars' own signals from moving the record or the columns while they are
    // written here.
    FGridWidget->FSyncing = true;
    QScrollBar* v = FGridWidget->verticalScrollBar();
    if (FDataLink->Active() && ds) {
        int n = ds->ViewRowCount();
        // 100 view rows give a range of 0..99 with a page step of the rows that fit.
        v->setRange(0, std::max(n - 1, 0));
        v->setPageStep(std::max(DataRowsFit(), 1));
        v->setValue(std::max(ds->CurrentViewRow(), 0));
    } else {
        v->setRange(0, 0);
    }
    QScrollBar* h = FGridWidget->horizontalScrollBar();
    int scrollable = ColCount() - FFixedCols;
    h->setRange(0, std::max(scrollable - 1, 0));
    h->setValue(std::max(FLeftCol - FFixedCols, 0));
    FGridWidget->FSyncing = false;
}

// Writes the editor's text first, then moves relatively from the current view row to the one asked
// for.
void TDBGrid::VScrollTo(int viewRow)
{
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) return;
    int cur = ds->CurrentViewRow();
    if (viewRow != cur) {
        CheckBrowse();
        ds->MoveBy(viewRow - cur);
    }
}

// Calls TopLeftChanged when the buffer's first record moves; the first value after LinkActive (-1)
// is only recorded.
void TDBGrid::CheckTopLeft()
{
    int top = FDataLink->Active() ? FDataLink->FirstRecord() : 0;
    if (top != FLastTopRecord) {
        bool first = FLastTopRecord < 0;
        FLastTopRecord = top;
        if (!first) TopLeftChanged();
    }
}

void TDBGrid::LinkActive(bool v)
{
    if (IsDestroying()) return;
    // A closed link ends the new-row watch, the editor and the selection, since bookmarks and
    // editor text refer to records that are gone.
    if (!v) {
        StopKeepingNewRow();
        HideEditor();
        FSelectedRows->Clear();
    }
    ++FFieldsStamp;
    // -1 makes the next CheckTopLeft record the top without announcing a change.
    FLastTopRecord = -1;
    InternalLayout();
    // dgAlwaysShowEditor opens the editor as soon as the data becomes active.
    if (v && FOptions.Contains(dgAlwaysShowEditor)) ShowEditor();
}

void TDBGrid::DataChanged()
{
    ++FFieldsStamp;
    if (!FDataLink->Active()) return;
    UpdateScrollBars();
    CheckTopLeft();
    // Text the user has typed is not overwritten by the record's value.
    if (FEditorMode && !FEditor->Modified()) {
        // Another record, or the record read again.
        if (FEditor->Visible()) RefreshEditorText();
    }
    PlaceEditor();
    Invalidate();
}

// A null field means the whole record changed; the editor is refreshed only for that case or for
// its own field, and only when untouched.
void TDBGrid::RecordChanged(TField* f)
{
    if (!FDataLink->Active()) return;
    InvalidateRow(Row());
    if (FEditorMode && FEditor->Visible() && (f == nullptr || f == SelectedField()) && !FEditor->Modified())
        RefreshEditorText();
}

void TDBGrid::EditingChanged()
{
    // Column 0 holds the indicator, whose glyph follows the edit state.
    InvalidateCell(0, Row());
    // A new row begun while the focus is in a control that edits it (the
    // tool bar's "+" takes no focus from the memo) is kept for it as one
    // the grid hands on.
    TDataSet* ds = FDataLink->DataSet();
    // When an insert starts while the focus is in a control bound to this record, the new row is
    // kept for that control (see KeepNewRow).
    if (FDataLink->Editing() && ds && ds->State() == dsInsert && EditsRecord(QApplication::focusWidget()))
        KeepNewRow();
    if (!FDataLink->Editing()) {
        StopKeepingNewRow();
        // Leaving the edit state makes the editor's text the field's text again, so it no longer
        // counts as typed.
        FEditor->SetModified(false);
        // The editor closes with the edit unless dgAlwaysShowEditor keeps it open.
        if (FEditorMode && !FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
    }
}

void TDBGrid::Scroll(int Distance)
{
    Invalidate();
    UpdateScrollBars();
    CheckTopLeft();
    if (FEditorMode) {
        // Scrolling changes the record under the editor, so its text is read again unless the user
        // typed in it.
        if (!FEditor->Modified()) RefreshEditorText();
        PlaceEditor();
    }
}

void TDBGrid::TopLeftChanged() {}
// Bars and editor follow the new widths before the repaint.
void TDBGrid::ColWidthsChanged()
{
    UpdateScrollBars();
    PlaceEditor();
    Invalidate();
}

// A new size changes how many rows fit.
void TDBGrid::Resize()
{
    TWinControl::Resize();
    UpdateRowCount();
}

// ---- invalidation

void TDBGrid::InvalidateCell(int ACol, int ARow)
{
    if (!FGridWidget) return;
    TRect r = CellRect(ACol, ARow);
    // Grown by one pixel on each side so the grid lines around the cell are painted again too.
    if (r.Width() > 0) FGridWidget->viewport()->update(ToQRect(r).adjusted(-1, -1, 1, 1));
}

void TDBGrid::InvalidateRow(int ARow)
{
    if (!FGridWidget) return;
    int y = RowTop(ARow);
    // The full width of the viewport, with one pixel above and below for the lines.
    FGridWidget->viewport()->update(0, y - 1, FGridWidget->viewport()->width(), RowHeights(ARow) + 2);
}

void TDBGrid::InvalidateTitles()
{
    if (!FGridWidget || TitleOffset() == 0) return;
    // Only the height of the first title row is repainted.
    FGridWidget->viewport()->update(0, 0, FGridWidget->viewport()->width(), RowHeights(0) + 1);
}

// ---- widget

QWidget* TDBGrid::CreateWidget(QWidget* parentWidget)
{
    // The grid keeps the typed pointer to reach the viewport and the scroll bars.
    auto* w = new TGridWidget(this, parentWidget);
    FGridWidget = w;
    return w;
}

// Cells are drawn in the scroll area's viewport, inside its frame.
QWidget* TDBGrid::ClientOriginWidget() const
{
    return PaintedWidget(Widget());
}

void TDBGrid::InitWidget()
{
    TWinControl::InitWidget();
    // Only now does the viewport have a real size, so the rows are fitted again.
    UpdateRowCount();
}

void TDBGrid::SetFocus()
{
    TWinControl::SetFocus();
}

// The editor lives inside the viewport, so focus in the editor counts as focus in the grid.
bool TDBGrid::HasFocusNow() const
{
    if (!FGridWidget) return false;
    QWidget* f = QApplication::focusWidget();
    return f && (f == FGridWidget || FGridWidget->isAncestorOf(f));
}

bool TDBGrid::IsActiveControl() const
{
    TForm* f = GetParentForm(this);
    // On a form the form's ActiveControl decides; without a form, the widget focus does.
    if (f) return f->ActiveControl() == this;
    return HasFocusNow();
}

// Returns whether a press goes on; it tries to take the focus first when a click should give it.
bool TDBGrid::AcquireFocus()
{
    // No focus is sought when the grid takes none by a click, cannot take it, or is being
    // designed: the press simply goes on.
    if (!FocusOnClick() || !CanFocus() || (ComponentState() & csDesigning)) return true;
    if (!HasFocusNow()) {
        try {
            // An EInvalidOperation from SetFocus is dropped, and the check below decides.
            SetFocus();
        } catch (const EInvalidOperation&) {
        }
    }
    // Without a shown window (tests, off-screen), the press still goes on.
    return HasFocusNow() || !FGridWidget || !FGridWidget->isVisible() || QApplication::focusWidget() == nullptr ||
           QGuiApplication::platformName() == QLatin1String("offscreen");
}

void TDBGrid::SetCapture(bool v)
{
    // Captures the viewport's mouse, and releases it only when the viewport is the current
    // grabber, so another widget's grab is left alone.
    FCaptured = v;
    if (FGridWidget) {
        if (v)
            FGridWidget->viewport()->grabMouse();
        else if (QWidget::mouseGrabber() == FGridWidget->viewport())
            FGridWidget->viewport()->releaseMouse();
    }
}

void TDBGrid::Beep() { MessageBeep(); }

bool TDBGrid::CanEditAcceptKey(QChar Key) const
{
    TField* f = SelectedField();
    // Asks the selected field whether it takes the character; false without an active link or a
    // field.
    return FDataLink->Active() && f && f->IsValidChar(Key);
}

void TDBGrid::CancelMode()
{
    // Ends sizing, moving, a title press or a selection drag and releases the capture.
    if (FGridState != TGridState::Normal) {
        FGridState = TGridState::Normal;
        SetCapture(false);
        Invalidate();
    }
}

// Each Qt input path of the grid runs through CallHandler with the grid.
void TDBGrid::GuardedInput(const std::function<void()>& f) { CallHandler(this, f); }

// ---- painting

QImage TDBGrid::Grab()
{
    // Renders the cells into a new image the size of the viewport, at least 1 by 1, on a white
    // ground.
    QImage img(std::max(ViewClientWidth(), 1), std::max(ViewClientHeight(), 1), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    PaintTo(&p, Rect(0, 0, img.width(), img.height()));
    return img;
}

void TDBGrid::PaintTo(QPainter* painter, const TRect& clip)
{
    // The canvas has a painter only during Paint; every drawing call outside checks for it and
    // does nothing.
    FCanvas.SetPainter(painter);
    FPaintClip = clip;
    try {
        Paint();
    } catch (...) {
        // After a failure the dataset's active view row is reset and the painter detached before
        // the exception goes on.
        TDataSet* ds = FDataLink->DataSet();
        if (ds && ds->Active()) ds->SetActiveViewRow(-1);
        FCanvas.SetPainter(nullptr);
        throw;
    }
    FCanvas.SetPainter(nullptr);
}

// Fills the clip with the grid's colour and draws each row and cell that meets the clip, with its
// grid lines.
void TDBGrid::Paint()
{
    QPainter* p = FCanvas.Painter();
    if (!p) return;
    const int W = ViewClientWidth(), H = ViewClientHeight();
    TDataSet* ds = FDataLink->DataSet();
    const bool active = FDataLink->Active() && ds;
    const int rows = active ? FDataLink->RecordCount() : 0;
    // An empty dataset still draws one blank data row.
    const int rowsShown = std::max(rows, 1);
    const auto intersects = [this](const TRect& r) {
        return r.Right > FPaintClip.Left && r.Left < FPaintClip.Right && r.Bottom > FPaintClip.Top &&
               r.Top < FPaintClip.Bottom;
    };
    // Background past the cells.
    FCanvas.SetBrushColor(Color());
    FCanvas.FillRect(FPaintClip);
    int lastRight = 0;
    for (int c = 0; c < ColCount(); ++c) {
        int l = ColLeft(c);
        if (l < 0) continue;
        lastRight = std::max(lastRight, l + ColWidths(c) + ColLineWidth());
    }
    const int bottom = RowTop(TitleOffset() + rowsShown);
    try {
        for (int r = 0; r < TitleOffset() + rowsShown; ++r) {
            const bool dataRow = r >= TitleOffset();
            const int i = r - TitleOffset();
            // Rows past the records stop the loop, except the first data row when there are no
            // records at all.
            if (dataRow && (i >= rows) && !(i == 0 && rows == 0)) break;
            const int top = RowTop(r), h = RowHeights(r);
            if (top > H) break;
            TRect rowRect = Rect(0, top, W, top + h + RowLineWidth());
            // Rows outside the clip are skipped before any record is made active.
            if (!intersects(rowRect)) continue;
            // Making the buffer's record i active lets fields read while the row is drawn give
            // that row's values.
            if (dataRow && active && i < rows) FDataLink->SetActiveRecord(i);
            for (int c = 0; c < ColCount(); ++c) {
                TRect cell = CellRect(c, r);
                if (cell.Width() <= 0) continue;
                // The cell counts one pixel past its right and bottom edges, where its lines are
                // drawn.
                if (!intersects(Rect(cell.Left, cell.Top, cell.Right + 1, cell.Bottom + 1))) continue;
                TGridDrawState st;
                if (c < FFixedCols || r < TitleOffset()) st += gdFixed;
                if (dataRow && c >= FFixedCols - (FFixedCols > IndicatorOffset() ? FFixedCols - IndicatorOffset() : 0) &&
                    c >= IndicatorOffset()) {
                    const bool cur = active && i < rows && IsCurrentRow(r);
                    // The current cell is selected, or every cell of the current row under
                    // dgRowSelect; it is focused only while the grid has the focus.
                    if (cur && (c == FCol || FOptions.Contains(dgRowSelect))) st += gdSelected;
                    if (cur && c == FCol && HasFocusNow()) st += gdFocused;
                }
                if (c >= IndicatorOffset() && c < FFixedCols) st += gdFixed;
                DrawCell(c, r, cell, st);
                // Grid lines.
                FCanvas.SetPenColor(st.Contains(gdFixed) ? clBlack : clSilver);
                // Lines of fixed cells end up gray and those of data cells silver.
                if (st.Contains(gdFixed)) FCanvas.SetPenColor(clGray);
                // Each cell draws the lines on its right and bottom edges; LineTo leaves out the
                // end point, so a cell from y 0 to 19 with row lines draws its right line from 0
                // to 19.
                if (ColLineWidth()) {
                    FCanvas.MoveTo(cell.Right, cell.Top);
                    FCanvas.LineTo(cell.Right, cell.Bottom + RowLineWidth());
                }
                if (RowLineWidth()) {
                    FCanvas.MoveTo(cell.Left, cell.Bottom);
                    FCanvas.LineTo(cell.Right + ColLineWidth(), cell.Bottom);
                }
            }
        }
    } catch (...) {
        if (active) ds->SetActiveViewRow(-1);
        throw;
    }
    // The active view row is reset after painting, so reads of fields outside a paint see the
    // current record again.
    if (active) ds->SetActiveViewRow(-1);
    (void)lastRight;
    (void)bottom;
}

void TDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState)
{
    // An indicator cell of a data row draws the record glyph; any title cell, the indicator's
    // corner included, draws as a title; the rest go to the data cell drawing.
    if (ACol < IndicatorOffset() && ARow >= TitleOffset()) {
        DrawIndicatorCell(ARect, ARow);
        return;
    }
    if (ARow < TitleOffset()) {
        DrawTitleCellBase(ACol, ARect);
        return;
    }
    if (ACol < IndicatorOffset()) {
        FCanvas.SetBrushColor(FFixedColor);
        FCanvas.FillRect(ARect);
        return;
    }
    DrawDataCellBase(ACol, ARow, ARect, AState);
}

void TDBGrid::DrawIndicatorCell(const TRect& r, int ARow)
{
    FCanvas.SetBrushColor(FFixedColor);
    FCanvas.FillRect(r);
    QPainter* p = FCanvas.Painter();
    // Only the current row of an active link gets a glyph; the others are left plain in the fixed
    // colour.
    if (!FDataLink->Active() || !IsCurrentRow(ARow) || !p) return;
    TDataSet* ds = FDataLink->DataSet();
    const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(Qt::black);
    p->setBrush(Qt::black);
    // The glyph follows the dataset's state: inserting, editing, or browsing.
    if (ds->State() == dsInsert) {
        // An asterisk: the new record.
        p->drawLine(cx - 3, cy, cx + 3, cy);
        p->drawLine(cx, cy - 3, cx, cy + 3);
        p->drawLine(cx - 2, cy - 2, cx + 2, cy + 2);
        p->drawLine(cx - 2, cy + 2, cx + 2, cy - 2);
    } else if (ds->State() == dsEdit) {
        // An I-beam: the record being edited.
        p->drawLine(cx, cy - 4, cx, cy + 4);
        p->drawLine(cx - 2, cy - 4, cx + 2, cy - 4);
        p->drawLine(cx - 2, cy + 4, cx + 2, cy + 4);
    } else {
        // A triangle pointing right: the current record.
        QPoint pts[3] = {QPoint(cx - 2, cy - 4), QPoint(cx + 2, cy), QPoint(cx - 2, cy + 4)};
        p->drawPolygon(pts, 3);
    }
    p->restore();
}

void TDBGrid::DrawTitleCellBase(int ACol, const TRect& r)
{
    TColumn* c = RawColumn(ACol);
    QPainter* p = FCanvas.Painter();
    // The indicator's corner, which has no column, uses the grid's title font and fixed colour.
    FCanvas.Font()->Assign(c ? c->Title()->Font() : FTitleFont);
    FCanvas.SetBrushColor(c ? c->Title()->Color() : FFixedColor);
    FCanvas.FillRect(r);
    if (p) {
        // A raised edge.
        p->save();
        // White lines on the top and left edges give the raised look.
        p->setPen(Qt::white);
        p->drawLine(r.Left, r.Top, r.Right - 1, r.Top);
        p->drawLine(r.Left, r.Top, r.Left, r.Bottom - 1);
        p->restore();
    }
    if (!c) return;
    // The caption is inset 2 pixels on each side.
    TRect tr = Rect(r.Left + 2, r.Top, r.Right - 2, r.Bottom);
    FCanvas.TextAligned(tr, c->Title()->Caption(), c->Title()->Alignment(), false, false);
}

void TDBGrid::DrawDataCellBase(int ACol, int ARow, const TRect& r, TGridDrawState state)
{
    TColumn* c = RawColumn(ACol);
    if (!c) return;
    const int dataCol = ACol - IndicatorOffset();
    // Rows past the records, such as the blank row of an empty dataset, are only filled.
    const bool rowOk = FDataLink->Active() && (ARow - TitleOffset()) < FDataLink->RecordCount();
    TGridDrawState st = state;
    // Font and brush come from the column before the highlight may override them; frozen columns
    // take the fixed colour.
    FCanvas.Font()->Assign(c->Font());
    FCanvas.SetBrushColor(ACol < FFixedCols ? FFixedColor : c->Color());
    if (!rowOk) {
        FCanvas.FillRect(r);
        return;
    }
    QString value;
    if (HighlightCell(dataCol, ARow - TitleOffset(), value, st)) {
        FCanvas.SetBrushColor(clHighlight);
        FCanvas.Font()->SetColor(clHighlightText);
    }
    // The default drawing comes first and the OnDrawColumnCell handler after it, so the handler
    // can paint over it.
    if (FDefaultDrawing) DefaultDrawColumnCell(r, dataCol, c, st);
    DrawColumnCell(r, dataCol, c, st);
    // The focus rectangle is drawn only for a single selected cell of a focused grid whose editor
    // is not covering it.
    if (FDefaultDrawing && st.Contains(gdSelected) && HasFocusNow() && !FOptions.Contains(dgRowSelect) &&
        !(FEditorMode && FEditor->Visible()))
        FCanvas.DrawFocusRect(r);
}

bool TDBGrid::HighlightCell(int DataCol, int DataRow, const QString&, TGridDrawState AState)
{
    // A selected cell is highlighted only while the grid has the focus or dgAlwaysShowSelection is
    // set, and not while a shown editor covers it.
    if (!AState.Contains(gdSelected)) return false;
    if (FEditorMode && FEditor->Visible() && !FOptions.Contains(dgRowSelect)) return false;
    return FOptions.Contains(dgAlwaysShowSelection) || HasFocusNow();
}

void TDBGrid::DefaultDrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State)
{
    // Draws the field's DisplayText in the column's alignment, inset 2 pixels, with the brush and
    // font set by the caller.
    TField* f = Column ? Column->Field() : nullptr;
    QString text = f ? f->DisplayText() : QString();
    TAlignment a = Column ? Column->Alignment() : taLeftJustify;
    FCanvas.FillRect(Rect);
    TRect tr = ::Rect(Rect.Left + 2, Rect.Top, Rect.Right - 2, Rect.Bottom);
    FCanvas.TextAligned(tr, text, a, false, false);
}

void TDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State)
{
    QString text = Field ? Field->DisplayText() : QString();
    FCanvas.FillRect(Rect);
    FCanvas.TextAligned(::Rect(Rect.Left + 2, Rect.Top, Rect.Right - 2, Rect.Bottom), text, taLeftJustify, false,
                        false);
}

void TDBGrid::DrawColumnCell(const TRect& Rect, int DataCol, TColumn* Column, TGridDrawState State)
{
    // Called after the default drawing with the same state, highlight included.
    if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

void TDBGrid::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State)
{
    if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

// ---- keyboard

void TDBGrid::QtKey(QKeyEvent* e)
{
    // A key with a virtual key code goes to KeyDown first; a handler that sets it to 0 stops the
    // character from reaching KeyPress.
    WORD key = VirtualKeyOf(e);
    TShiftState shift = ShiftStateOf(e->modifiers());
    // Shift+Tab arrives as Key_Backtab; ssShift is added so KeyDownBase sees it as a backwards
    // Tab.
    if (e->key() == Qt::Key_Backtab) shift += ssShift;
    if (key != 0) {
        KeyDown(key, shift);
        if (key == 0) return;
    }
    QString t = e->text();
    if (!t.isEmpty()) {
        QChar ch = t.at(0);
        // Printable characters, carriage return, Esc and backspace reach KeyPress; other control
        // characters do not.
        if (ch.isPrint() || ch == QChar(13) || ch == QChar(27) || ch == QChar(8)) {
            // Both Enter keys give a carriage return.
            if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) ch = QChar(13);
            DispatchKeyPress(ch);
        }
    } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        QChar ch(13);
        DispatchKeyPress(ch);
    }
}

void TDBGrid::DispatchKeyPress(QChar ch) { KeyPress(ch); }

// Runs KeyDown as a Qt key would, and then KeyPress with the character of Return (13) or Esc (27)
// unless KeyDown set the key to 0.
void TDBGrid::SimulateKeyDown(WORD key, TShiftState shift)
{
    WORD k = key;
    KeyDown(k, shift);
    if (k == 0) return;
    QChar ch;
    if (k == VK_RETURN) ch = QChar(13);
    else if (k == VK_ESCAPE) ch = QChar(27);
    if (!ch.isNull()) DispatchKeyPress(ch);
}

void TDBGrid::SimulateKeyPress(QChar key) { DispatchKeyPress(key); }

void TDBGrid::KeyDown(WORD& Key, TShiftState Shift)
{
    // OnKeyDown may set Key to 0 to keep the grid's own handling from running.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
    if (Key == 0) return;
    KeyDownBase(Key, Shift);
}

void TDBGrid::KeyUp(WORD& Key, TShiftState Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TDBGrid::CheckBrowse()
{
    // Writes the editor's pending text into its field before the record moves.
    if (FEditorMode) UpdateData();
}

bool TDBGrid::CanModifyData() const
{
    TDataSet* ds = FDataLink->DataSet();
    // False while the dataset is closed or cannot be modified, or while the grid or its link is
    // read-only.
    return ds && ds->Active() && ds->CanModify() && !FReadOnly && !FDataLink->ReadOnly();
}

void TDBGrid::KeyDownBase(WORD& Key, TShiftState Shift)
{
    TDataSet* ds = FDataLink->DataSet();
    // No key does anything without an active link.
    if (!FDataLink->Active() || !ds) return;
    const bool ctrl = Shift.Contains(ssCtrl);
    auto firstCol = [this] {
        for (int c = IndicatorOffset(); c < ColCount(); ++c)
            if (ColWidths(c) > 0) return c;
        return IndicatorOffset();
    };
    auto lastCol = [this] {
        for (int c = ColCount() - 1; c >= IndicatorOffset(); --c)
            if (ColWidths(c) > 0) return c;
        return IndicatorOffset();
    };
    // A new record nothing has been changed in yet.
    auto insertUntouched = [ds] { return ds->State() == dsInsert && !ds->Modified(); };
    switch (Key) {
    case VK_UP:
        CheckBrowse();
        // Ctrl+Up goes to the first record in the buffer: FirstRecord 10 and current 13 give
        // MoveBy(-3).
        if (ctrl) {
            ds->MoveBy(-(ds->CurrentViewRow() - FDataLink->FirstRecord()));
        } else if (insertUntouched() && ds->Eof()) {
            ds->Cancel();
        } else {
            if (insertUntouched()) ds->Cancel();
            else ds->MoveBy(-1);
        }
        break;
    case VK_DOWN:
        CheckBrowse();
        if (ctrl) {
            // Ctrl+Down goes to the last record in the buffer.
            int last = FDataLink->RecordCount() - 1;
            ds->MoveBy(last - (ds->CurrentViewRow() - FDataLink->FirstRecord()));
        } else if (insertUntouched()) {
            // An untouched new record is not followed by another.
        } else {
            ds->MoveBy(1);
            // Down past the last record starts a new one when the grid may edit the data.
            if (ds->Eof() && CanModifyData() && FOptions.Contains(dgEditing)) ds->Append();
        }
        break;
    case VK_PRIOR:
        CheckBrowse();
        // Page Up and Page Down move by the rows that fit; with Ctrl to the first or last record.
        if (ctrl) ds->First();
        else ds->MoveBy(-DataRowsFit());
        break;
    case VK_NEXT:
        CheckBrowse();
        if (ctrl) ds->Last();
        else ds->MoveBy(DataRowsFit());
        break;
    case VK_HOME:
        // With Ctrl or row selection, Home and End go to the first or last record; otherwise to
        // the first or last visible column, but while the editor is open only when the editor
        // passed the key on (FEditorReplaceHomeEnd).
        if (ctrl || FOptions.Contains(dgRowSelect)) {
            CheckBrowse();
            ds->First();
        } else if (!FEditorMode || FEditorReplaceHomeEnd) {
            MoveCol(firstCol(), 1);
        }
        break;
    case VK_END:
        if (ctrl || FOptions.Contains(dgRowSelect)) {
            CheckBrowse();
            ds->Last();
        } else if (!FEditorMode || FEditorReplaceHomeEnd) {
            MoveCol(lastCol(), -1);
        }
        break;
    case VK_LEFT:
        // Under row selection Left and Right scroll the columns instead of changing the current
        // one.
        if (FOptions.Contains(dgRowSelect)) {
            SetLeftCol(FLeftCol - 1);
        } else if (ctrl) {
            MoveCol(firstCol(), 1);
        } else {
            // Hidden columns are skipped; at the first visible column Left does nothing.
            int c = FCol - 1;
            while (c >= IndicatorOffset() && ColWidths(c) <= 0) --c;
            if (c >= IndicatorOffset()) MoveCol(c, -1);
        }
        break;
    case VK_RIGHT:
        if (FOptions.Contains(dgRowSelect)) {
            SetLeftCol(FLeftCol + 1);
        } else if (ctrl) {
            MoveCol(lastCol(), -1);
        } else {
            int c = FCol + 1;
            while (c < ColCount() && ColWidths(c) <= 0) ++c;
            if (c < ColCount()) MoveCol(c, 1);
        }
        break;
    case VK_TAB:
        // Tab moves between the columns only with dgTabs; Alt+Tab is left alone.
        if (!FOptions.Contains(dgTabs) || Shift.Contains(ssAlt)) break;
        if (Shift.Contains(ssShift)) {
            int c = FCol - 1;
            while (c >= IndicatorOffset() && !(TabStops(c) && ColWidths(c) > 0)) --c;
            if (c >= IndicatorOffset()) {
                MoveCol(c, -1);
            } else if (!ds->Bof()) {
                CheckBrowse();
                ds->MoveBy(-1);
                MoveCol(lastCol(), -1);
            }
        } else {
            int c = FCol + 1;
            while (c < ColCount() && !(TabStops(c) && ColWidths(c) > 0)) ++c;
            if (c < ColCount()) {
                MoveCol(c, 1);
            } else {
                // Tab past the last column goes to the first column of the next record, appending
                // a new record past the end when the grid may edit.
                CheckBrowse();
                ds->MoveBy(1);
                if (ds->Eof() && CanModifyData() && FOptions.Contains(dgEditing)) ds->Append();
                MoveCol(firstCol(), 1);
            }
        }
        break;
    case VK_INSERT:
        // Insert with no Shift or Ctrl inserts a record where the grid stands.
        if (!Shift.Contains(ssShift) && !ctrl && CanModifyData() && FOptions.Contains(dgEditing)) {
            CheckBrowse();
            ds->Insert();
        }
        break;
    case VK_DELETE:
        if (ctrl && CanModifyData() && !ds->IsEmpty()) {
            // Ctrl+Delete deletes the current record, after a confirmation when dgConfirmDelete is
            // set.
            if (!FOptions.Contains(dgConfirmDelete) ||
                MessageDlg(QString::fromLatin1(SDeleteRecordQuestion), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}) ==
                    mrOk)
                ds->Delete();
        }
        break;
    case VK_ESCAPE:
        // Esc first puts back the field's text in a modified editor, then cancels the record's
        // edit, then closes the editor unless it is always shown.
        if (FEditorMode && FEditor->Modified()) {
            RefreshEditorText();
            FEditor->SetModified(false);
        }
        if (IsEditing(ds)) ds->Cancel();
        if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
        break;
    case VK_F2:
        // F2 opens or closes the editor, writing its text on close (see SetEditorMode).
        if (FOptions.Contains(dgEditing)) SetEditorMode(!FEditorMode);
        break;
    default: break;
    }
}

void TDBGrid::KeyPress(QChar& Key)
{
    // OnKeyPress may set the character to null to stop the grid's own handling.
    if (OnKeyPress) OnKeyPress(this, Key);
    if (Key.isNull()) return;
    KeyPressBase(Key);
}

void TDBGrid::KeyPressBase(QChar& Key)
{
    if (!FDataLink->Active()) return;
    // Enter writes and closes an open editor, or opens the editor when it may be shown.
    if (Key == QChar(13)) {
        if (FEditorMode) {
            UpdateData();
            if (!FOptions.Contains(dgAlwaysShowEditor)) HideEditor();
            FEditorWanted = false;
        } else if (CanEditShow()) {
            FEditorWanted = true;
            ShowEditor();
        }
        return;
    }
    // Esc was handled in KeyDown; backspace outside the editor does nothing.
    if (Key == QChar(27) || (Key == QChar(8) && !FEditorMode)) return;
    // A printable character on a closed editor opens it and becomes the start of the cell's new
    // text.
    if (Key.isPrint() && !FEditorMode && CanEditShow() && CanEditModify()) {
        if (!CanEditAcceptKey(Key)) {
            Beep();
            return;
        }
        FEditorWanted = true;
        ShowEditor();
        // ShowEditor may leave no visible editor, for instance without a viewport.
        if (!FEditor->Visible()) return;
        if (!FEditor->FList) {
            // The character replaces the field's text, with the caret after it, and the editor
            // counts as typed in.
            FEditor->SetText(QString(Key));
            if (auto* e = qobject_cast<QLineEdit*>(FEditor->Widget())) e->end(false);
            FEditor->SetModified(true);
        } else {
            // The character that opened a list starts its search (a closed
            // list) or its text (an editable one), as if typed into it.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(Key));
            // FEditorTypedKey tells EditorKeyEvent that this key has already been through
            // OnKeyPress and the character check.
            QScopedValueRollback<bool> forwarding(FEditorTypedKey, true);
            QApplication::sendEvent(FEditor->Widget(), &press);
        }
    }
}

// ---- mouse

void TDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The grid acts on the press before OnMouseDown sees it.
    GridMouseDown(Button, Shift, X, Y);
    if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TDBGrid::GridMouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // A press is dropped when the grid could not take the focus.
    if (!AcquireFocus()) return;
    // A left double click only raises DblClick; the cell is not moved to again.
    if (Shift.Contains(ssDouble) && Button == mbLeft) {
        DblClickAt(Shift, X, Y);
        return;
    }
    if (Button != mbLeft) return;
    TGridCoord c = MouseCoord(X, Y);
    FPressX = X;
    FMoved = false;
    // A press on a title either starts a column resize near a column edge or starts a title press
    // that may become a column move or a title click.
    if (c.Y >= 0 && c.Y < TitleOffset()) {
        if (FOptions.Contains(dgColumnResize)) {
            int rc = ResizeColumnAt(X);
            if (rc >= 0) {
                FGridState = TGridState::ColSizing;
                FSizingCol = rc;
                FSizingStart = X;
                // The starting width and X make the new width in MouseMove: start width plus the
                // distance dragged.
                FSizingWidth = ColWidths(rc);
                SetCapture(true);
                return;
            }
        }
        if (c.X >= IndicatorOffset()) {
            FGridState = TGridState::TitlePress;
            FTitlePressCol = c.X;
            FMoveFrom = c.X;
            FMoveTo = c.X;
            SetCapture(true);
        }
        return;
    }
    if (c.X < 0 || c.Y < 0 || !FDataLink->Active()) return;
    TDataSet* ds = FDataLink->DataSet();
    // The record is moved by the difference of buffer rows: clicking row 5 while row 2 is current
    // calls MoveBy(3).
    const int wantRow = c.Y - TitleOffset();
    const int curRow = ds->CurrentViewRow() - FDataLink->FirstRecord();
    const bool sameCell = wantRow == curRow && c.X == FCol;
    if (wantRow != curRow) {
        CheckBrowse();
        ds->MoveBy(wantRow - curRow);
    }
    // Under row selection the current column is not changed by a click.
    if (c.X >= IndicatorOffset() && !FOptions.Contains(dgRowSelect)) SetCol(c.X);
    // A second click on the cell that was already current opens the editor.
    if (sameCell && c.X >= IndicatorOffset() && FOptions.Contains(dgEditing) && !FEditorMode && CanEditShow()) {
        FEditorWanted = true;
        ShowEditor();
    }
    FGridState = TGridState::Selecting;
    // The pressed column is kept so a release in the same column counts as a cell click.
    FClickCol = c.X;
}

void TDBGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    switch (FGridState) {
    case TGridState::ColSizing: {
        // A width of 80 dragged from X 120 to 150 becomes 110; it never drops below 1.
        int w = std::max(FSizingWidth + X - FSizingStart, 1);
        if (TColumn* col = RawColumn(FSizingCol)) {
            col->SetWidth(w);
        }
        break;
    }
    case TGridState::TitlePress:
        // A title press turns into a column move once dragged more than 4 pixels, and only while
        // dgColumnResize is set.
        if (FOptions.Contains(dgColumnResize) && std::abs(X - FPressX) > 4) {
            FGridState = TGridState::ColMoving;
            FMoved = true;
        }
        [[fallthrough]];
    case TGridState::ColMoving:
        if (FGridState == TGridState::ColMoving) {
            // X is clamped to the viewport so a drag past either side still targets the outermost
            // column.
            TGridCoord c = MouseCoord(std::clamp(X, 0, ViewClientWidth() - 1), std::max(Y, 0));
            if (c.X >= IndicatorOffset()) FMoveTo = c.X;
        }
        break;
    default: break;
    }
    if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    GridMouseUp(Button, Shift, X, Y);
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TDBGrid::GridMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The state is reset and the capture released before any handler runs, so a handler that opens
    // a dialog does not leave the grid capturing.
    TGridState st = FGridState;
    FGridState = TGridState::Normal;
    if (FCaptured) SetCapture(false);
    switch (st) {
    case TGridState::ColSizing:
        ColWidthsChanged();
        break;
    case TGridState::ColMoving:
        if (FMoveTo >= 0 && FMoveTo != FMoveFrom) {
            const int from = FMoveFrom - IndicatorOffset(), to = FMoveTo - IndicatorOffset();
            if (TColumn* col = RawColumn(FMoveFrom)) {
                // Marking the columns customised first keeps the next layout pass from rebuilding
                // them in the fields' order.
                FColumns->SetState(csCustomized);
                col->SetIndex(to);
                // The current column follows only when it is the one moved.
                if (FCol == FMoveFrom) FCol = FMoveTo;
                ColumnMoved(from, to);
            }
        }
        break;
    case TGridState::Normal:
    case TGridState::TitlePress: {
        // A left release over a title is a title click.
        TGridCoord c = MouseCoord(X, Y);
        // A title click is reported only for a data column and an active link.
        if (Button == mbLeft && c.X >= IndicatorOffset() && c.Y >= 0 && c.Y < TitleOffset() && FDataLink->Active())
            if (TColumn* col = RawColumn(c.X)) TitleClick(col);
        break;
    }
    case TGridState::Selecting: {
        TGridCoord c = MouseCoord(X, Y);
        // A cell click needs the release in the same column as the press.
        if (Button == mbLeft && c.X >= IndicatorOffset() && c.Y >= TitleOffset() && c.X == FClickCol)
            if (TColumn* col = RawColumn(c.X)) CellClick(col);
        break;
    }
    default: break;
    }
    FTitlePressCol = -1;
    Invalidate();
}

void TDBGrid::DblClickAt(TShiftState Shift, int X, int Y) { DblClick(); }

bool TDBGrid::DoMouseWheel(int direction, TShiftState Shift, TPoint MousePos)
{
    bool handled = false;
    // Direction +1 (down) calls OnMouseWheelDown, -1 calls OnMouseWheelUp; setting handled skips
    // the move.
    const TMouseWheelUpDownEvent& ev = direction > 0 ? OnMouseWheelDown : OnMouseWheelUp;
    if (ev) ev(this, Shift, MousePos, handled);
    if (handled) return true;
    TDataSet* ds = FDataLink->DataSet();
    if (!FDataLink->Active() || !ds) return false;
    CheckBrowse();
    // Returns whether the dataset moved, so a wheel at the end of the data reports nothing done.
    return ds->MoveBy(direction) != 0;
}

void TDBGrid::TitleClick(TColumn* Column)
{
    if (OnTitleClick) OnTitleClick(Column);
}

void TDBGrid::CellClick(TColumn* Column)
{
    if (OnCellClick) OnCellClick(Column);
}

void TDBGrid::ColumnMoved(int, int)
{
    if (OnColumnMoved) OnColumnMoved(this);
}

// True when the control of w, or one of its parents up to the grid's form, is bound to a field of
// the grid's data source; false as soon as the walk reaches the grid itself or another form.
bool TDBGrid::EditsRecord(QWidget* w) const
{
    TDataSource* src = FDataLink->DataSource();
    const TForm* form = GetParentForm(this);
    // Without a data source or a form nothing counts as editing the record.
    if (!src || !form) return false;
    for (TControl* c = FindControl(w); c; c = c->Parent()) {
        if (c == this || GetParentForm(c) != form) return false;
        for (int i = 0; i < src->DataLinkCount(); ++i)
            if (auto* l = dynamic_cast<TFieldDataLink*>(src->DataLinks(i)); l && l->Control() == c) return true;
    }
    return false;
}

// In a grid the rows are typed in, the values the dataset's own insert
// handlers fill in (a key, today's date) are not the user's: such a row is
// still untouched. A grid that only shows rows made elsewhere (by a dialog)
// counts every change, as the dataset does.
bool TDBGrid::UntouchedNewRow() const
{
    // Only with dgCancelOnExit, and only for an active dataset in insert state.
    TDataSet* ds = FDataLink->DataSet();
    if (!FOptions.Contains(dgCancelOnExit) || !ds || !ds->Active() || ds->State() != dsInsert) return false;
    // A grid that edits asks whether the row was touched since the insert; a grid that only shows
    // rows asks whether it was modified at all.
    if (FOptions.Contains(dgEditing) ? ds->TouchedSinceInsert() : ds->Modified()) return false;
    // Text typed in the grid's open editor also counts as a change.
    return !(FEditorMode && FEditor->Modified());
}

// The focus, now in the widget, has gone from the grid to another control
// of the grid's window. The grid's own editor is the grid; a pop-up (the
// editor's list, a context menu), a message box or another window over it,
// another program (no widget of this one has the focus) and the menu bar
// while the keyboard is in the menu only stand in front of the grid for a
// while: the focus comes back to where it was.
bool TDBGrid::FocusLeftFor(QWidget* now) const
{
    // No focus widget, the menu bar holding the focus, or focus still in the grid or its editor
    // count as not having left.
    if (!now || !FGridWidget || FocusHeldByMenuBar(now)) return false;
    if (now == FGridWidget || FGridWidget->isAncestorOf(now)) return false;
    // A widget of another window, such as a dialog, does not count as leaving either.
    return now->window() == FGridWidget->window();
}

void TDBGrid::FocusLost()
{
    QWidget* now = QApplication::focusWidget();
    // Nothing happens unless the focus really left for this window and the new row is untouched.
    if (!FocusLeftFor(now) || !UntouchedNewRow()) return;
    // A new row is thrown away when the user leaves it untouched, but kept
    // while the focus is in a control of the same window that edits a field
    // of this very record (a memo beside the grid): that control fills the
    // new row in.
    if (EditsRecord(now))
        KeepNewRow();
    else
        FDataLink->DataSet()->Cancel();
}

void TDBGrid::KeepNewRow()
{
    // At most one watch at a time, and only once the grid has a widget.
    if (FNewRowWatch || !FGridWidget) return;
    // The widget is the context of the connection, so the watch ends when the widget is deleted.
    FNewRowWatch = QObject::connect(qApp, &QApplication::focusChanged, FGridWidget.data(),
                                    [this](QWidget*, QWidget*) { GuardedInput([this] { NewRowFocusMoved(); }); });
}

void TDBGrid::StopKeepingNewRow() { QObject::disconnect(FNewRowWatch); }

// The focus moved on while the new row is kept for a control that edits it:
// back in the grid, the grid has its row again; to another control of the
// window the row is left as the grid leaves it. A pop-up, a message box,
// another window or program over the window and the menu bar leave it
// waiting.
void TDBGrid::NewRowFocusMoved()
{
    QWidget* now = QApplication::focusWidget();
    // The focus back in the grid or its editor ends the watch; the row stays as it is.
    if (now && FGridWidget && (now == FGridWidget || FGridWidget->isAncestorOf(now))) {
        StopKeepingNewRow();
        return;
    }
    // A control that edits the record keeps the row waiting; any other control of the window
    // cancels it if it is still untouched.
    if (!FocusLeftFor(now) || EditsRecord(now)) return;
    CancelUntouchedNewRow();
}

bool TDBGrid::WantsDialogKey(WORD Key, TShiftState Shift) const
{
    // The page keys go past the grid and its editor (the editor's list is a
    // pop-up of its own that has the keys while it is open).
    if (PageKeyDirection(Key, Shift) != 0) return false;
    // While the editor is open the grid claims Enter and Esc; Esc is also claimed while the record
    // is being edited, so the grid cancels the edit before the form's cancel button sees the key.
    return FEditorMode || (Key == VK_ESCAPE && IsEditing(FDataLink->DataSet()));
}

void TDBGrid::CancelUntouchedNewRow()
{
    // The watch ends whether or not the row is cancelled.
    StopKeepingNewRow();
    // The cancel itself tells the links the record is being left.
    if (FLeavingNewRow || !UntouchedNewRow()) return;
    // The flag stays raised until the method returns, so calls arriving while the dataset updates
    // or cancels the record do nothing.
    QScopedValueRollback<bool> leaving(FLeavingNewRow, true);
    // What a control holds and has not written yet (a memo left for another
    // window) counts as typed.
    TDataSet* ds = FDataLink->DataSet();
    // The row is checked again after UpdateRecord, since a control's pending value may have
    // touched it.
    ds->UpdateRecord();
    if (UntouchedNewRow()) ds->Cancel();
}

// ---- editor

bool TDBGrid::CanEditShow()
{
    // The editor needs dgEditing, no row selection, a grid that is not read-only, an active link
    // and a shown column with a field.
    if (!FOptions.Contains(dgEditing) || FOptions.Contains(dgRowSelect) || FReadOnly) return false;
    if (!FDataLink->Active() || FCol < IndicatorOffset()) return false;
    TColumn* c = RawColumn(FCol);
    if (!c || !c->Showing() || !c->Field()) return false;
    return true;
}

bool TDBGrid::CanEditModify()
{
    TColumn* c = RawColumn(FCol);
    TField* f = c ? c->Field() : nullptr;
    // Modifying needs a field, a column that is not read-only and a dataset the grid may modify.
    if (!f || c->ReadOnly() || !CanModifyData()) return false;
    if (!f->CanModify() && !f->Lookup()) return false;
    if (f->Lookup()) {
        TDataSet* ds = FDataLink->DataSet();
        // A lookup field is edited through its key fields: with "CustNo; Region" both CustNo and
        // Region must be modifiable.
        for (const QString& k : f->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            TField* kf = ds->FindField(k.trimmed());
            if (!kf || !kf->CanModify()) return false;
        }
    }
    return true;
}

// Turning the mode on records the wish to edit; turning it off writes the typed text first.
void TDBGrid::SetEditorMode(bool v)
{
    if (v) {
        FEditorWanted = true;
        ShowEditor();
    } else {
        FEditorWanted = false;
        if (FEditorMode) UpdateData();
        HideEditor();
    }
}

// Makes a fresh editor for the current column each time: a closed list of the lookup dataset's
// result values, an editable list of the pick list, or else a line edit.
void TDBGrid::CreateEditorWidget()
{
    TColumn* c = RawColumn(FCol);
    TField* f = c ? c->Field() : nullptr;
    QStringList items;
    bool list = false, editable = true;
    if (f && f->Lookup() && f->LookupDataSet() && f->LookupDataSet()->Active()) {
        list = true;
        editable = false;
        TDataSet* lds = f->LookupDataSet();
        if (TField* rf = lds->FindField(f->LookupResultField()))
            for (int i = 0; i < lds->ViewRowCount(); ++i) items << lds->GetFieldText(i, rf);
    } else if (c && c->PickList()->Count() > 0) {
        list = true;
        for (int i = 0; i < c->PickList()->Count(); ++i) items << c->PickList()->Strings(i);
    }
    QWidget* parent = FGridWidget ? FGridWidget->viewport() : nullptr;
    // Without a viewport no editor is made and the old one is kept.
    if (!parent) return;
    // The old editor is deleted before a new one is made, so only one exists at a time.
    if (FEditor->FEdit) delete FEditor->FEdit.data();
    QWidget* w;
    if (list) {
        auto* cb = new QComboBox(parent);
        DropListUnderBox(cb);
        cb->setEditable(editable);
        cb->addItems(items);
        cb->setMaxVisibleItems(std::max(c->DropDownRows(), 1));
        cb->setFrame(false);
        // currentTextChanged also fires for text put in by code; FSetting in TInplaceEdit::SetText
        // keeps that from counting as typed.
        QObject::connect(cb, &QComboBox::currentTextChanged, cb, [this](const QString&) { CallHandler(this, [this] { EditorTextChanged(); }); });
        w = cb;
    } else {
        auto* e = new QLineEdit(parent);
        e->setFrame(false);
        // textEdited fires only for the user's own edits.
        QObject::connect(e, &QLineEdit::textEdited, e, [this](const QString&) { CallHandler(this, [this] { EditorTextChanged(); }); });
        w = e;
    }
    // Reached by a click or by the grid, never by Tab: the editor is a part
    // of the grid, not a stop of the window's tab order.
    w->setFocusPolicy(Qt::ClickFocus);
    if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->setFocusPolicy(Qt::ClickFocus);
    FEditor->FList = list;
    FEditor->FEdit = w;
    // The filter is installed on the combo and on its line edit, since an editable combo's keys go
    // to the line edit.
    w->installEventFilter(FEditorFilter);
    if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) cb->lineEdit()->installEventFilter(FEditorFilter);
}

void TDBGrid::EditorTextChanged()
{
    // Text put in by SetText is not an edit.
    if (FEditor->FSetting) return;
    if (!FDataLink->Editing()) {
        // Marked first: the data events of the edit starting must not put
        // the field's text back over what was just typed.
        FEditor->SetModified(true);
        // Typing starts the record's edit; when the field may not be changed or the edit cannot
        // start, the field's text is put back.
        if (!CanEditModify() || !FDataLink->Edit()) {
            // Not editable now: put the field's text back.
            RefreshEditorText();
            return;
        }
    }
    FEditor->SetModified(true);
    // Only text the user typed reaches EditorChanged.
    EditorChanged();
}

void TDBGrid::RefreshEditorText()
{
    TField* f = SelectedField();
    // The field's Text, not its DisplayText, is edited; without a field the editor is emptied.
    FEditor->SetText(f ? f->Text() : QString());
    FEditor->SetModified(false);
}

void TDBGrid::ShowEditor()
{
    // Nothing is shown when the column or the grid allows no editing.
    if (!CanEditShow()) return;
    if (!FEditorFilter) {
        FEditorFilter = new TEditorKeyFilter(this);
    }
    // Asked before the editor is made again: the old one may have the focus,
    // which goes with it.
    const bool focused = HasFocusNow();
    CreateEditorWidget();
    // The mode is on even without a widget; the editor is then made on the next ShowEditor.
    if (!FEditor->FEdit) {
        FEditorMode = true;
        return;
    }
    FEditorMode = true;
    TColumn* c = RawColumn(FCol);
    // The editor uses the column's font, or the grid's without a column.
    QFont qf = c ? c->Font()->ToQFont() : Font()->ToQFont();
    FEditor->FEdit->setFont(qf);
    RefreshEditorText();
    // A field that cannot be changed makes a read-only line edit or a disabled list.
    const bool ro = !CanEditModify();
    if (auto* e = qobject_cast<QLineEdit*>(FEditor->FEdit.data())) {
        e->setReadOnly(ro);
        if (c) e->setAlignment(c->Alignment() == taRightJustify ? Qt::AlignRight
                               : c->Alignment() == taCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    } else if (auto* cb = qobject_cast<QComboBox*>(FEditor->FEdit.data())) {
        cb->setEnabled(!ro);
    }
    PlaceEditor();
    FEditor->FEdit->show();
    // The editor takes the focus only when the grid had it, so opening it never draws the focus
    // from another control.
    if (focused) FEditor->FEdit->setFocus();
    FEditor->SelectAll();
    // The cell is repainted without its selection colours, which the editor now covers.
    InvalidateCell(FCol, Row());
}

void TDBGrid::HideEditor()
{
    // Closing does not write the text: callers that keep it call UpdateData first.
    if (!FEditorMode) return;
    FEditorMode = false;
    if (FEditor->FEdit) {
        // An editor holding the focus hands it back to the grid before it is hidden, so Qt does
        // not give it to the next control.
        const bool focus = FEditor->FEdit->hasFocus() || FEditor->FEdit->isAncestorOf(QApplication::focusWidget());
        FEditor->FEdit->hide();
        if (focus && FGridWidget) FGridWidget->setFocus();
    }
    Invalidate();
}

void TDBGrid::PlaceEditor()
{
    // Does nothing while the editor is closed or has no widget.
    if (!FEditorMode || !FEditor->FEdit) return;
    TRect r = CellRect(FCol, Row());
    if (r.Width() <= 0) {
        // Scrolled off the screen: the focus the editor had stays in the grid
        // (hidden with it, the toolkit would hand it to the next control).
        QWidget* e = FEditor->FEdit;
        if (FGridWidget && (e->hasFocus() || e->isAncestorOf(QApplication::focusWidget())))
            FGridWidget->setFocus(Qt::OtherFocusReason);
        e->hide();
        return;
    }
    // The editor covers exactly the current cell.
    FEditor->FEdit->setGeometry(ToQRect(r));
}

void TDBGrid::UpdateData()
{
    // Writes nothing unless the editor is open and typed in.
    if (!FEditorMode || !FEditor->Modified()) return;
    TField* f = SelectedField();
    if (!f) return;
    // The text is taken and the flag cleared before Edit, because the data events Edit raises
    // refresh an editor that is not marked as modified.
    const QString text = FEditor->Text();
    FEditor->SetModified(false);
    // When no edit can start, the typed text is dropped.
    if (!FDataLink->Editing() && !FDataLink->Edit()) return;
    f->SetText(text);
}

// Decides which editor keys the grid handles; true consumes the key in the editor.
bool TDBGrid::EditorKeyEvent(QKeyEvent* e)
{
    // The grid passes on the character that opened the editor: seen already.
    if (FEditorTypedKey) return false;
    // Keys the editor leaves to the grid.
    WORD key = VirtualKeyOf(e);
    TShiftState shift = ShiftStateOf(e->modifiers());
    if (e->key() == Qt::Key_Backtab) shift += ssShift;
    // Without "tab moves", Tab and Shift+Tab leave the grid as they leave
    // any control; the cell keeps its text, as when the grid is left by a
    // click.
    if (key == VK_TAB && !FOptions.Contains(dgTabs) && !(e->modifiers() & (Qt::AltModifier | Qt::ControlModifier))) {
        if (FGridWidget) GuardedInput([&] { FGridWidget->LeaveByTab(!shift.Contains(ssShift)); });
        return true;
    }
    bool toGrid = false;
    switch (key) {
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT:
        // Up, Down, Page Up and Page Down move the record unless the list is open or Alt is held.
        toGrid = !FEditor->DroppedDown() && !(e->modifiers() & Qt::AltModifier);
        break;
    case VK_ESCAPE: case VK_RETURN: case VK_TAB: case VK_F2: toGrid = true; break;
    // Insert stays in the editor and starts no new record there.
    case VK_INSERT: toGrid = false; break;
    // Ctrl+Delete deletes the record; Delete alone edits the text.
    case VK_DELETE: toGrid = shift.Contains(ssCtrl); break;
    case VK_LEFT: case VK_HOME:
        // Left and Home leave the cell only from the start of the text with nothing selected;
        // Right and End only from its end.
        if (auto* le = qobject_cast<QLineEdit*>(FEditor->Widget()))
            toGrid = le->cursorPosition() == 0 && !le->hasSelectedText();
        break;
    case VK_RIGHT: case VK_END:
        if (auto* le = qobject_cast<QLineEdit*>(FEditor->Widget()))
            toGrid = le->cursorPosition() == le->text().length() && !le->hasSelectedText();
        break;
    default: break;
    }
    if (!toGrid) {
        // The grid's key-press event also fires for what is typed in the editor.
        QString t = e->text();
        if (!t.isEmpty() && t.at(0).isPrint()) {
            QChar ch = t.at(0);
            // The editor's typed characters go through OnKeyPress, which may swallow them by
            // setting them to null.
            if (OnKeyPress) OnKeyPress(this, ch);
            if (ch.isNull()) return true;
            // A character the column's field cannot take is refused as typed.
            if (!(e->modifiers() & Qt::ControlModifier) && !CanEditAcceptKey(ch)) {
                Beep();
                return true;
            }
        }
        return false;
    }
    GuardedInput([&] {
        // Raised only while KeyDown runs, so Home and End reach the columns though the editor is
        // open.
        FEditorReplaceHomeEnd = true;
        WORD k = key;
        KeyDown(k, shift);
        FEditorReplaceHomeEnd = false;
        // The character Return and Esc would give goes to KeyPress too, unless KeyDown consumed
        // the key.
        if (k == VK_RETURN) {
            QChar ch(13);
            KeyPress(ch);
        } else if (k == VK_ESCAPE) {
            QChar ch(27);
            KeyPress(ch);
        }
    });
    return true;
}

TEditorKeyFilter::TEditorKeyFilter(TDBGrid* g) : FGrid(g) {}

bool TEditorKeyFilter::eventFilter(QObject* o, QEvent* e)
{
    // Key presses go to the grid's editor handling; focus leaving the editor is treated as focus
    // leaving the grid.
    if (e->type() == QEvent::KeyPress) return FGrid->EditorKeyEvent(static_cast<QKeyEvent*>(e));
    if (e->type() == QEvent::FocusOut) FGrid->GuardedInput([this] { FGrid->FocusLost(); });
    // Focus-out is not consumed, so the editor still gets it.
    return false;
}

// ---------------------------------------------------------- TGridDataLink

void TGridDataLink::ActiveChanged() { FGrid->LinkActive(Active()); }
// The link's events go to the grid's handlers one to one.
void TGridDataLink::DataSetChanged() { FGrid->DataChanged(); }
void TGridDataLink::DataSetScrolled(int Distance) { FGrid->Scroll(Distance); }
void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }
void TGridDataLink::LayoutChanged()
{
    // A layout change lays out the columns first and then refreshes the shown data.
    FGrid->InternalLayout();
    FGrid->DataChanged();
}
void TGridDataLink::RecordChanged(TField* Field) { FGrid->RecordChanged(Field); }
void TGridDataLink::UpdateData() { FGrid->UpdateData(); }
void TGridDataLink::CheckBrowseMode()
{
    // When the dataset leaves a record in an editing grid, an untouched new row is cancelled.
    if (FGrid->Options().Contains(dgEditing) && DataSet()->LeavingRecord()) FGrid->CancelUntouchedNewRow();
}
void TGridDataLink::FocusControl(TField* Field)
{
    // Selects the first column showing the field and focuses the grid when it can take the focus;
    // an EInvalidOperation from SetFocus is dropped.
    for (int i = 0; i < FGrid->Columns()->Count(); ++i)
        if (FGrid->Columns()->Items(i)->Field() == Field) {
            FGrid->SetSelectedIndex(i);
            try {
                if (FGrid->CanFocus()) FGrid->SetFocus();
            } catch (const EInvalidOperation&) {
            }
            return;
        }
}

// ------------------------------------------------------- property tables

static const TPropertyRegistration regColumnTitle(QStringLiteral("TColumnTitle"), QString(), [] {
    // The title's published properties, read and written through its getters and setters.
    PTypeInfo color = RegisterOrdinalType(QStringLiteral("TColor"), tkInteger);
    PTypeInfo align = RegisterEnumType(QStringLiteral("TAlignment"), {QStringLiteral("taLeftJustify"),
                                                                       QStringLiteral("taRightJustify"),
                                                                       QStringLiteral("taCenter")});
    return std::vector<TPropInfo>{
        OrdProp(QStringLiteral("Alignment"), align, &TColumnTitle::Alignment, &TColumnTitle::SetAlignment),
        StrProp(QStringLiteral("Caption"), &TColumnTitle::Caption, &TColumnTitle::SetCaption),
        OrdProp(QStringLiteral("Color"), color, &TColumnTitle::Color, &TColumnTitle::SetColor),
        ObjectProp(QStringLiteral("Font"), RegisterClassType(QStringLiteral("TFont")), &TColumnTitle::Font,
                   &TColumnTitle::SetFont),
    };
});

// The column's published properties; each goes through the column's getter and setter, so an
// unassigned property reads as its default.
static const TPropertyRegistration regColumn(QStringLiteral("TColumn"), QString(), [] {
    PTypeInfo color = RegisterOrdinalType(QStringLiteral("TColor"), tkInteger);
    PTypeInfo align = RegisterEnumType(QStringLiteral("TAlignment"), {QStringLiteral("taLeftJustify"),
                                                                       QStringLiteral("taRightJustify"),
                                                                       QStringLiteral("taCenter")});
    PTypeInfo button = RegisterEnumType(QStringLiteral("TColumnButtonStyle"),
                                        {QStringLiteral("cbsAuto"), QStringLiteral("cbsEllipsis"), QStringLiteral("cbsNone")});
    PTypeInfo ime = RegisterEnumType(
        QStringLiteral("TImeMode"),
        {QStringLiteral("imDisable"), QStringLiteral("imClose"), QStringLiteral("imOpen"), QStringLiteral("imDontCare"),
         QStringLiteral("imSAlpha"), QStringLiteral("imAlpha"), QStringLiteral("imHira"), QStringLiteral("imSKata"),
         QStringLiteral("imKata"), QStringLiteral("imChinese"), QStringLiteral("imSHanguel"), QStringLiteral("imHanguel")});
    return std::vector<TPropInfo>{
        OrdProp(QStringLiteral("Alignment"), align, &TColumn::Alignment, &TColumn::SetAlignment),
        OrdProp(QStringLiteral("ButtonStyle"), button, &TColumn::ButtonStyle, &TColumn::SetButtonStyle, cbsAuto),
        OrdProp(QStringLiteral("Color"), color, &TColumn::Color, &TColumn::SetColor),
        OrdProp(QStringLiteral("DropDownRows"), TypeInfoInteger(), &TColumn::DropDownRows, &TColumn::SetDropDownRows, 7),
        OrdProp(QStringLiteral("Expanded"), TypeInfoBoolean(), &TColumn::Expanded, &TColumn::SetExpanded, 1),
        StrProp(QStringLiteral("FieldName"), &TColumn::FieldName, &TColumn::SetFieldName),
        ObjectProp(QStringLiteral("Font"), RegisterClassType(QStringLiteral("TFont")), &TColumn::Font, &TColumn::SetFont),
        OrdProp(QStringLiteral("ImeMode"), ime, &TColumn::ImeMode, &TColumn::SetImeMode, imDontCare),
        StrProp(QStringLiteral("ImeName"), &TColumn::ImeName, &TColumn::SetImeName),
        ObjectProp(QStringLiteral("PickList"), RegisterClassType(QStringLiteral("TStrings")), &TColumn::PickList,
                   &TColumn::SetPickList),
        ObjectProp(QStringLiteral("PopupMenu"), RegisterClassType(QStringLiteral("TPopupMenu")), &TColumn::PopupMenu,
                   &TColumn::SetPopupMenu),
        OrdProp(QStringLiteral("ReadOnly"), TypeInfoBoolean(), &TColumn::ReadOnly, &TColumn::SetReadOnly, 0),
        ObjectProp(QStringLiteral("Title"), RegisterClassType(QStringLiteral("TColumnTitle")), &TColumn::Title,
                   &TColumn::SetTitle),
        OrdProp(QStringLiteral("Visible"), TypeInfoBoolean(), &TColumn::Visible, &TColumn::SetVisible, 1),
        OrdProp(QStringLiteral("Width"), TypeInfoInteger(), &TColumn::Width, &TColumn::SetWidth),
    };
});

// The grid's columns are stored with the form (a form storage's
// "DBGrid.Columns" keeps their order, widths, titles and the rest).
static const TPropertyRegistration regDBGrid(QStringLiteral("TDBGrid"), QStringLiteral("TWinControl"), [] {
    // Only the Columns property is added to what TWinControl publishes.
    return std::vector<TPropInfo>{
        ObjectProp(QStringLiteral("Columns"), RegisterClassType(QStringLiteral("TDBGridColumns")), &TDBGrid::Columns,
                   &TDBGrid::SetColumns),
    };
});
