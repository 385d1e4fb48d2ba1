// The window's controls: names, captions, bounds (at 96 dots per inch), keyboard order and the
// events that run the handlers.
#include "tfrm_main.h"

#include "calendar.h"
#include "city_boxes.h"
#include "city_list_model.h"
#include "city_list_view.h"
#include "city_row_delegate.h"
#include "int_spin_box.h"

#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

constexpr QSize kClientSize{721, 521};  // 729 × 548 with a usual window frame

// Where one age stands on the page of advances. left is measured from the page, firstBoxLeft from
// the frame, as the check boxes are the frame's children: those of the first frame begin at 8 + 16
// = 24 on the page.
struct GroupFrame {
    std::string_view age;  // caption of the age in kAdvanceGroups
    const char* name;
    int left;
    int firstBoxLeft;
};

// The frames of the four ages, in the order of kAdvanceGroups.
constexpr std::array<GroupFrame, 4> kGroupFrames{{
    {"Ancient Times", "gbAncient", 8, 16},
    {"Middle Age", "gbMiddle", 168, 8},
    {"Industrial Age", "gbIndustrial", 328, 8},
    {"Modern Times", "gbModern", 488, 8},
}};

// createAdvancesPage pairs the two tables by index alone. An age renamed or moved in one of them
// stops the build here, where it would otherwise put its boxes into another age's frame.
static_assert(
    [] {
        for (std::size_t g = 0; g < kGroupFrames.size(); ++g) {
            if (kGroupFrames[g].age != kAdvanceGroups[g].caption)
                return false;
        }
        // Catches an age added to kAdvanceGroups that has no frame.
        return kGroupFrames.size() == kAdvanceGroups.size();
    }(),
    "each frame stands where its age is in kAdvanceGroups");

QString ToQString(std::string_view text)
{
    // The length is passed because a string_view need not end in a zero.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Returns the control with its own type, so that one expression can make it, place it and store
// it. The bounds count from the control's parent.
template <typename Control>
Control* Place(Control* control, const QString& name, const QRect& bounds)
{
    control->setObjectName(name);
    control->setGeometry(bounds);
    return control;
}

// A label's text is never markup: the file-name label shows a path, which may hold anything.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
{
    auto* label = Place(new QLabel(caption, parent), name, bounds);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// Makes label the name of control, to assistive technology too: its caption without a
// mnemonic's '&' and the colon after it ("Food (Total) :" names the box "Food (Total)").
void Names(QLabel* label, QWidget* control)
{
    // With a buddy, a mnemonic in the label's caption, as in "&Player", moves the focus to the
    // control.
    label->setBuddy(control);
    // Works on a copy of the text, so the label keeps its mnemonic. Trimming before the test lets
    // a colon with spaces after it be found; the trim at the end removes a space that stood before
    // it: "Food (Total) :" becomes "Food (Total) ", then "Food (Total)".
    QString name = label->text().remove(u'&').trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    control->setAccessibleName(name.trimmed());
}

// Lets Enter (and the keypad's Enter) press a focused button as Space does: down on the press,
// clicked on the release. Qt leaves Enter to a dialog's default button, so a window's buttons
// would ignore it silently.
class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Events that are not Enter go on to the button untouched. The check of the type is also
        // what makes the cast below valid.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            return false;
        // The type is kept, so a press stays a press and a release a release, and so is the repeat
        // flag, which lets a held Enter act like a held Space. The keypad modifier is taken off
        // because Space is no keypad key.
        QKeyEvent space(key->type(), Qt::Key_Space, key->modifiers() & ~Qt::KeypadModifier, QStringLiteral(" "),
                        key->isAutoRepeat());
        // The new event passes through this filter as well, but its key is Space, so it goes
        // straight to the button and nothing loops.
        QCoreApplication::sendEvent(watched, &space);
        // The answer to Space becomes the answer to Enter, so Qt passes the key on to the parent
        // in the same cases. Returning true keeps the button from seeing Enter itself.
        event->setAccepted(space.isAccepted());
        return true;
    }
};

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, const QRect& bounds)
{
    auto* button = Place(new QPushButton(caption, parent), name, bounds);
    // The button is the filter's parent and deletes it.
    button->installEventFilter(new EnterPressesButton(button));
    return button;
}

IntSpinBox* AddNumberBox(QWidget* parent, const QString& name, const QRect& bounds)
{
    return Place(new IntSpinBox(parent), name, bounds);
}

QFont WindowFont()
{
    // Narrow enough that every caption fits the bounds laid out for an 8-point system font.
    QFont font(QStringLiteral("Liberation Sans Narrow"), 8);
    // Where the named font is not installed, Qt looks for another without serifs.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

}  // namespace

// The order of the calls matters. createTopControls makes the notebook whose pages the next calls
// fill, setKeyboardOrder needs every control it lists to exist, and connectHandlers comes after
// the first values are set, so that setting them runs no handler.
TfrmMain::TfrmMain(EditorState& state, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent), state_(state), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("frmMain"));
    // Qt shows its mark for unsaved changes in place of "[*]" while runHandler has the window set
    // as modified.
    setWindowTitle(QStringLiteral("Orbantis 3 Savegame Editor Beta v0.30[*]"));
    setFont(WindowFont());
    resize(kClientSize);

    createTopControls();
    createAdvancesPage(TabbedNotebook1->widget(0));
    createCitiesPage(TabbedNotebook1->widget(1));
    createReachControls();
    TabbedNotebook1->setCurrentIndex(1);
    setKeyboardOrder();
    connectHandlers();
    setUpFileCare();

    // These wait for a save; showLoadedFile enables them.
    btnSave->setEnabled(false);
    btnBackups->setEnabled(false);
    btnChanges->setEnabled(false);
    // Done by hand, as the box got its first value before its signal was connected.
    SelectPlayer(state_, sePlayer->value());
    clearCityPanel();
    // Puts the middle of the window on the middle of the free screen. With 721 by 521 the window's
    // own middle is (360, 260), so a free area of 1920 by 1080 at the origin, with its middle at
    // (959, 539), gives the place (599, 279).
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmMain::createTopControls()
{
    btnLoad = AddButton(this, "btnLoad", tr("&Load Savegame"), {8, 8, 97, 25});
    btnSave = AddButton(this, "btnSave", tr("&Save Savegame"), {120, 8, 97, 25});
    lblFilesize = AddLabel(this, "lblFilesize", tr("File Size in bytes:"), {8, 40, 81, 13});
    lblFileName = AddLabel(this, "lblFileName", tr("File Name: "), {8, 64, 53, 13});

    QLabel* lblTurn = AddLabel(this, "lblTurn", tr("Turns (%1..%2)").arg(kFirstTurn).arg(kLastTurn), {256, 8, 66, 13});
    seTurn = AddNumberBox(this, "seTurn", {336, 8, 73, 22});
    Names(lblTurn, seTurn);
    // Uses the same limits that seTurnKeyUp names in its message.
    seTurn->setRange(kFirstTurn, kLastTurn);
    btnResetDate = AddButton(this, "btnResetDate", tr("&Reset Date"), {424, 8, 75, 25});
    QLabel* lblDate = AddLabel(this, "lblDate", tr("Date"), {256, 40, 23, 13});
    edtDate = Place(new QLineEdit(QString::fromStdString(FormatDate(kFirstYear)), this), "edtDate", {336, 40, 73, 21});
    Names(lblDate, edtDate);
    edtDate->setReadOnly(true);  // shows the date; typing there would change nothing
    QPalette silver = edtDate->palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    edtDate->setPalette(silver);

    AddLabel(this, "lblcreator", tr("By the o3edit developers"), {512, 8, 200, 13});
    AddLabel(this, "lblUpdateDate", tr("Last update: 15 December 2026"), {512, 24, 200, 13});
    AddLabel(this, "lblEmail", tr("Contact: the project's issue tracker"), {512, 40, 200, 13});
    AddLabel(this, "lblURL", tr("Web: the project's repository"), {512, 56, 200, 13});

    // Ends at 8 + 705 = 713 and 88 + 425 = 513, which leaves 8 free to the right and below in the
    // window's 721 by 521.
    TabbedNotebook1 = Place(new QTabWidget(this), "TabbedNotebook1", {8, 88, 705, 425});
    // The order is relied on elsewhere: page 0 takes the advances and the player, page 1 the
    // cities.
    for (const QString& page : {tr("Advances"), tr("Cities"), tr("Units")})
        TabbedNotebook1->addTab(new QWidget, page);
}

void TfrmMain::createAdvancesPage(QWidget* page)
{
    for (std::size_t g = 0; g < kAdvanceGroups.size(); ++g) {
        const AdvanceGroup& group = kAdvanceGroups[g];
        const GroupFrame& frame = kGroupFrames[g];
        auto* box = Place(new QGroupBox(ToQString(group.caption), page), frame.name, {frame.left, 8, 153, 385});
        for (int number = group.first; number <= group.last; ++number) {
            // Advances are numbered from 1 through all the groups, the arrays from 0: cb1 is at
            // index 0.
            const auto index = static_cast<std::size_t>(number - 1);
            // Boxes stand 16 apart from 24 down: the first of a group at 24, the second at 40. A
            // frame 385 high has room for 22, the last ending at 24 + 16 * 21 + 17 = 377.
            advanceBoxes_[index] = Place(new QCheckBox(ToQString(kAdvanceNames[index]), box),
                                         QStringLiteral("cb%1").arg(number),
                                         {frame.firstBoxLeft, 24 + 16 * (number - group.first), 129, 17});
        }
    }
}

void TfrmMain::createCitiesPage(QWidget* page)
{
    QLabel* citiesLabel = AddLabel(page, "Label2", tr("Cities"), {16, 8, 25, 13});
    lbCities = Place(new CityListView(page), "lbCities", {8, 24, 169, 361});
    Names(citiesLabel, lbCities);
    cityList_ = new CityListModel(state_, lbCities);
    // Setting the model gives the list the selection model that connectHandlers connects to.
    // Another model set later would bring a new selection model without that connection.
    lbCities->setModel(cityList_);
    lbCities->setItemDelegate(new CityRowDelegate(lbCities));

    auto* frame = Place(new QGroupBox(tr("City Information"), page), "gbCityInfo", {184, 16, 497, 369});
    for (const CityBox& place : kCityBoxes) {
        QLabel* label = AddLabel(frame, place.labelName, QString::fromLatin1(place.caption), place.label);
        // Stored by field, not by place in the table, so the table may list the boxes in another
        // order than CityValues. Label and box are both placed within the frame.
        cityBoxes_[place.field] = AddNumberBox(frame, place.name, place.box);
        Names(label, cityBoxes_[place.field]);
    }
    btnSumTotal = AddButton(frame, "btnSumTotal", tr("Sum Total"), {280, 24, 105, 25});
    btnSetCityInfo = AddButton(frame, "btnSetCityInfo", tr("&Update City Info"), {400, 24, 89, 25});
}

// Added beside the designed controls, in room they leave: Backups… and Changes… at the right end
// of the notebook's row of tabs (the row of Save has none), the player beside the last frame of
// advances.
void TfrmMain::createReachControls()
{
    // Made without a parent; setCornerWidget hands it to the notebook.
    auto* corner = new QWidget;
    corner->setObjectName(QStringLiteral("tabRowButtons"));
    auto* row = new QHBoxLayout(corner);
    row->setContentsMargins(0, 0, 0, 2);
    row->setSpacing(8);
    btnBackups = AddButton(corner, "btnBackups", tr("&Backups…"), {0, 0, 73, 21});
    btnChanges = AddButton(corner, "btnChanges", tr("&Changes…"), {0, 0, 73, 21});
    for (QPushButton* button : {btnBackups, btnChanges}) {
        // The layout decides where the buttons stand, so the 0, 0 in their bounds has no effect,
        // but their size of 73 by 21 is fixed to keep the layout from changing it.
        button->setFixedSize(button->size());
        row->addWidget(button);
    }
    TabbedNotebook1->setCornerWidget(corner, Qt::TopRightCorner);

    QWidget* advances = TabbedNotebook1->widget(0);
    // The last frame ends at 488 + 153 = 641, so the player stands 8 to the right of it.
    QLabel* lblPlayer = AddLabel(advances, "lblPlayer", tr("&Player"), {649, 8, 45, 13});
    sePlayer = Place(new QSpinBox(advances), "sePlayer", {649, 24, 45, 22});
    Names(lblPlayer, sePlayer);
    sePlayer->setRange(0, kLastPlayer);
    sePlayer->setValue(kDefaultPlayer);
    sePlayer->setToolTip(
        tr("Whose advances the boxes show and change. Ticks made for each player are kept "
           "when another is shown, and Save writes them all."));
}

void TfrmMain::setKeyboardOrder()
{
    std::vector<QWidget*> order{btnLoad, btnSave, btnBackups, btnChanges, TabbedNotebook1};
    order.insert(order.end(), advanceBoxes_.begin(), advanceBoxes_.end());
    order.push_back(sePlayer);
    order.push_back(lbCities);
    // A sorted copy, since the table's own order need not be that of the keyboard.
    std::array<CityBox, kCityFieldCount> boxes = kCityBoxes;
    std::sort(boxes.begin(), boxes.end(), [](const CityBox& a, const CityBox& b) { return a.tab < b.tab; });
    for (const CityBox& box : boxes)
        order.push_back(cityBoxes_[box.field]);
    order.insert(order.end(), {btnSetCityInfo, btnSumTotal, seTurn, edtDate, btnResetDate});

    // Each call puts one control right after another, so the chain is built from front to back:
    // with A, B, C the calls are A to B, then B to C. A control added to the window needs its
    // place in order to be part of it.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::connectHandlers()
{
    connect(btnLoad, &QPushButton::clicked, this, &TfrmMain::btnLoadClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmMain::btnSaveClick);
    connect(seTurn, &IntSpinBox::edited, this, &TfrmMain::seTurnKeyUp);
    connect(btnResetDate, &QPushButton::clicked, this, &TfrmMain::btnResetDateClick);
    // Listens to the selection rather than to clicks, so moving through the list with the keyboard
    // shows the city too. The list must have its model by now.
    connect(lbCities->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrmMain::lbCitiesClick);
    connect(btnSetCityInfo, &QPushButton::clicked, this, &TfrmMain::btnSetCityInfoClick);
    connect(btnSumTotal, &QPushButton::clicked, this, &TfrmMain::btnSumTotalClick);
    connect(btnBackups, &QPushButton::clicked, this, &TfrmMain::btnBackupsClick);
    connect(btnChanges, &QPushButton::clicked, this, &TfrmMain::btnChangesClick);
    connect(sePlayer, &QSpinBox::valueChanged, this, &TfrmMain::sePlayerChange);
    // A tick the user makes goes into the image at once; a box set by a Load raises nothing.
    for (std::size_t i = 0; i < advanceBoxes_.size(); ++i) {
        // Captured by value, as the handler runs long after the loop has ended.
        const int number = static_cast<int>(i) + 1;
        connect(advanceBoxes_[i], &QCheckBox::clicked, this,
                [this, number](bool checked) { advanceBoxClick(number, checked); });
    }
}
