/*
 * Turns a list of groups, captions and pictures into a bar of group buttons with scrollable icon
 * panels. Rebuild makes one button per group and one panel per item; Layout then only places,
 * shows or hides them from the active group, the first shown item and the bar's size. Changes
 * through SetHeaders, AddItem or SetPicture appear only after a Rebuild. Stored forms must be read
 * as headers, contents, images, since each fills places made by the one before.
 */
#include "works/ui/TOutlook.h"

#include "core/PimbrelError.h"
#include "widgets/ImageListStream.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <qdrawutil.h>

// --- TOutlookItems -----------------------------------------------------------------------

int TOutlookItems::Count(int group) const
{
    // Group 0 stands for the bar itself, so real groups start at 1 and sit at index group - 1.
    if (group == 0)
        return int(m_groups.size());
    if (group < 1 || group > int(m_groups.size()))
        return 0;
    return int(m_groups[size_t(group - 1)].captions.size());
}

QString TOutlookItems::Header(int group) const
{
    if (group < 1 || group > int(m_groups.size()))
        return {};
    return m_groups[size_t(group - 1)].header;
}

QString TOutlookItems::Caption(int group, int item) const
{
    // The item test alone would let group 0 through, because Count(0) is the number of groups:
    // with three groups, Caption(0, 2) passes it and only group < 1 keeps the index from going
    // below zero.
    if (item < 1 || item > Count(group) || group < 1)
        return {};
    return m_groups[size_t(group - 1)].captions.at(item - 1);
}

QPixmap TOutlookItems::Picture(int group, int item) const
{
    if (item < 1 || item > Count(group) || group < 1)
        return {};
    const auto &pics = m_groups[size_t(group - 1)].pictures;
    return size_t(item - 1) < pics.size() ? pics[size_t(item - 1)] : QPixmap();
}

void TOutlookItems::SetHeaders(const QStringList &headers)
{
    m_groups.clear();
    for (const QString &h : headers)
        m_groups.push_back({h, {}, {}});
}

void TOutlookItems::AddItem(int group, const QString &caption, const QPixmap &picture)
{
    if (group < 1 || group > int(m_groups.size()))
        return;
    // Captions and pictures grow together. SetPicture relies on it: it checks the item against the
    // number of captions, then indexes the pictures.
    Group &g = m_groups[size_t(group - 1)];
    g.captions << caption;
    g.pictures.push_back(picture);
}

void TOutlookItems::SetPicture(int group, int item, const QPixmap &picture)
{
    if (item < 1 || item > Count(group) || group < 1)
        return;
    m_groups[size_t(group - 1)].pictures[size_t(item - 1)] = picture;
}

QString TOutlookItems::HeadersText() const
{
    QStringList lines;
    for (const Group &g : m_groups)
        lines << g.header;
    return lines.join(QLatin1Char('\n'));
}

QString TOutlookItems::ContentsText() const
{
    QStringList lines;
    for (size_t i = 0; i < m_groups.size(); ++i) {
        lines << QString::number(i);
        lines << m_groups[i].captions;
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {
QStringList textLines(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A closing line break leaves one empty piece after the split, which is no caption. Only that
    // one goes, so empty lines before it still count, and an empty text gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

void TOutlookItems::ReadHeaders(const QString &text)
{
    SetHeaders(textLines(text));
}

void TOutlookItems::ReadContents(const QString &text)
{
    int current = 0;   // 1-based group being filled; 0 before the first number
    for (const QString &line : textLines(text)) {
        // The number awaited is also the count of groups begun. With 0, A, 1, B: "0" moves current
        // to 1 and A joins group 1, then "1" moves it to 2 and B joins group 2. Captions are added
        // to those already there, and those beyond the last header are dropped.
        if (line == QString::number(current)) {
            ++current;
            continue;
        }
        if (current >= 1 && current <= int(m_groups.size()))
            AddItem(current, line);
    }
    if (m_owner)
        m_owner->Rebuild();
}

QByteArray TOutlookItems::ImagesData() const
{
    std::vector<QImage> icons;
    for (const Group &g : m_groups)
        for (int i = 0; i < g.captions.size(); ++i) {
            const QPixmap p = i < int(g.pictures.size()) ? g.pictures[size_t(i)] : QPixmap();
            // An item without a picture still writes a blank icon. The list holds no item numbers,
            // so leaving one out would shift the pictures of all later items.
            QImage icon(32, 32, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
            if (!p.isNull())
                icon = p.toImage();
            icons.push_back(icon);
        }
    return imagelist::Write(icons, 32, 32);
}

void TOutlookItems::ReadImages(const QByteArray &stream)
{
    std::vector<QImage> icons;
    if (!imagelist::Read(stream, icons))
        throw core::Error(QStringLiteral("Failed to read ImageList data from stream"));
    // One counter runs across the groups: with groups of two and three items, icons 0 and 1 go to
    // the first and 2 to 4 to the second. Items past the end of the list get no picture, and
    // surplus icons are ignored.
    size_t next = 0;
    for (Group &g : m_groups) {
        g.pictures.resize(size_t(g.captions.size()));
        for (QPixmap &p : g.pictures)
            p = next < icons.size() ? QPixmap::fromImage(icons[next++]) : QPixmap();
    }
    if (m_owner)
        m_owner->Rebuild();
}

void TOutlookItems::Assign(const TOutlookItems &other)
{
    // The owner is not copied, so this list goes on rebuilding its own bar and not the other's.
    m_groups = other.m_groups;
}

// --- TFlatImage --------------------------------------------------------------------------

TFlatImage::TFlatImage(QWidget *parent) : QWidget(parent)
{
    resize(105, 105);
    setAttribute(Qt::WA_Hover);
}

void TFlatImage::SetPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void TFlatImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (!m_picture.isNull()) {
        // Measured in layout units: a pixmap 80 pixels wide with a pixel ratio of 2 counts as 40,
        // which keeps it centred on dense screens.
        const QSize s = m_picture.deviceIndependentSize().toSize();
        p.drawPixmap((width() - s.width()) / 2, (height() - s.height()) / 2, m_picture);
    }
    if (m_pressed)
        qDrawShadePanel(&p, rect(), palette(), true, 1);
    else if (m_hot)
        qDrawShadePanel(&p, rect(), palette(), false, 1);
}

void TFlatImage::enterEvent(QEnterEvent *)
{
    m_hot = true;
    update();
}

void TFlatImage::leaveEvent(QEvent *)
{
    m_hot = false;
    m_pressed = false;
    update();
}

void TFlatImage::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
}

void TFlatImage::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // A click needs both the press and the release on the icon; dragging off before letting go
    // cancels it. The pressed state is cleared before OnClick, so the icon is not left sunken
    // while the handler runs.
    const bool click = m_pressed && rect().contains(e->position().toPoint());
    m_pressed = false;
    update();
    if (click && OnClick)
        OnClick(this);
}

// --- TOutlook ----------------------------------------------------------------------------

TOutlook::TOutlook(QWidget *parent) : QFrame(parent), m_items(this)
{
    m_inner = new QWidget(this);
    m_strip = new QWidget(this);
    m_up = new QToolButton(m_strip);
    m_up->setArrowType(Qt::UpArrow);
    m_up->setAutoRaise(true);
    m_down = new QToolButton(m_strip);
    m_down->setArrowType(Qt::DownArrow);
    m_down->setAutoRaise(true);
    // The up arrow brings the items below into view, the down arrow goes back.
    connect(m_up, &QToolButton::clicked, this, [this] { ArrowUp(); });
    connect(m_down, &QToolButton::clicked, this, [this] { ArrowDown(); });
    m_strip->hide();
}

TOutlook::~TOutlook() = default;

void TOutlook::SetItems(const TOutlookItems &items)
{
    m_items.Assign(items);
    Rebuild();
}

void TOutlook::SetActiveTab(int tab)
{
    // Compared with the buttons made by the last Rebuild, so headers set since then cannot be
    // activated yet. Tab 0 is accepted and closes every group.
    if (tab > m_buttons.size() || tab < 0)
        return;
    m_activeTab = tab;
    m_first = 1;
    Layout();
}

void TOutlook::Rebuild()
{
    qDeleteAll(m_buttons);
    qDeleteAll(m_panels);   // the icons and labels go with their panels
    m_buttons.clear();
    m_panels.clear();
    m_icons.clear();
    m_labels.clear();

    const int w = width();
    for (int g = 1; g <= m_items.Count(); ++g) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFont(QFont(QStringLiteral("Tahoma")));
        b->setText(m_items.Header(g));
        b->setProperty("Tag", g);
        // A group without a header keeps its number, but its button takes no height.
        b->setFixedHeight(m_items.Header(g).isEmpty() ? 0 : ButtonHeight);
        connect(b, &QToolButton::clicked, this, [this, g] { groupClicked(g); });
        // Widgets added to a parent already on screen stay hidden until shown. The panels are left
        // to Layout, which shows only those that fit.
        b->show();
        m_buttons << b;

        for (int i = 1; i <= m_items.Count(g); ++i) {
            auto *panel = new QWidget(m_inner);
            // Layout finds the active group's panels by this number.
            panel->setProperty("Tag", g);
            panel->setAutoFillBackground(true);
            QPalette pal = panel->palette();
            pal.setColor(QPalette::Window, Qt::gray);
            panel->setPalette(pal);
            panel->setGeometry(0, 0, m_inner->width(), ItemHeight);

            auto *icon = new TFlatImage(panel);
            icon->setGeometry((w - 40) / 2, 5, 40, 40);
            icon->Index = i;
            icon->StrValue = m_items.Caption(g, i);
            icon->SetPicture(m_items.Picture(g, i));
            // OnItemClick is looked up at the moment of the click, so it may be set or changed
            // after the bar was built.
            icon->OnClick = [this](TFlatImage *img) {
                if (OnItemClick)
                    OnItemClick(this, img->Index);
            };

            auto *label = new QLabel(m_items.Caption(g, i), panel);
            label->setGeometry(1, 45, w - 2, 35);
            label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            label->setWordWrap(true);
            label->setFont(QFont(QStringLiteral("Tahoma")));
            QPalette lp = label->palette();
            lp.setColor(QPalette::WindowText, Qt::white);
            label->setPalette(lp);

            m_panels << panel;
            m_icons << icon;
            m_labels << label;
        }
    }
    Layout();
}

void TOutlook::Layout()
{
    if (m_buttons.isEmpty())
        return;
    // A rebuild may leave fewer groups than before; the bar then falls back to no active group.
    if (m_activeTab > m_buttons.size())
        m_activeTab = 0;

    // Group buttons: the first ActiveTab ones stacked at the top, the others at the bottom.
    const int w = width();
    int top = 0;
    int bottom = height();
    for (int i = m_buttons.size() - 1; i >= m_activeTab; --i) {
        QToolButton *b = m_buttons[i];
        bottom -= b->height();
        b->setGeometry(0, bottom, w, b->height());
    }
    for (int i = 0; i < m_activeTab; ++i) {
        QToolButton *b = m_buttons[i];
        b->setGeometry(0, top, w, b->height());
        top += b->height();
    }
    if (m_activeTab == 0) {
        m_inner->setGeometry(0, top, w, std::max(0, bottom - top));
        for (QWidget *p : m_panels)
            p->hide();
        m_strip->hide();
        m_shown = 0;
        return;
    }

    // The height left once all buttons are placed. With a height of 300, three buttons of 18 and
    // group 1 active, the buttons start at 0, 264 and 282 and the room is 246; four items need
    // 280, so the arrows appear.
    const int room = height() - m_buttons.first()->height() * int(m_buttons.size());
    const int count = m_items.Count(m_activeTab);
    const bool arrows = count * ItemHeight > room;

    const int innerWidth = arrows ? w - StripWidth : w;
    m_inner->setGeometry(0, top, std::max(0, innerWidth), std::max(0, bottom - top));
    m_strip->setGeometry(w - StripWidth, top, StripWidth, std::max(0, bottom - top));
    const int arrowsTop = std::max(0, m_strip->height() - 45);
    m_up->setGeometry(0, arrowsTop, StripWidth, 22);
    m_down->setGeometry(0, arrowsTop + 22, StripWidth, 23);
    m_strip->setVisible(arrows);

    int k = 0;
    int shown = 0;
    for (QWidget *panel : m_panels) {
        if (panel->property("Tag").toInt() != m_activeTab) {
            panel->hide();
            continue;
        }
        ++k;
        // Items before m_first are skipped and the rest move up from the top. In a room of 246 the
        // third slot ends at 210 and is shown, while the fourth would end at 280 and stays hidden.
        if (k >= m_first && (k - m_first + 1) * ItemHeight < room) {
            ++shown;
            panel->setGeometry(0, (shown - 1) * ItemHeight, m_inner->width(), ItemHeight);
            panel->show();
        } else {
            panel->hide();
        }
    }
    m_shown = shown;
}

bool TOutlook::ArrowsVisible() const
{
    // Asks for the strip's own state, which holds even while the bar itself is not on screen;
    // isVisible would then be false.
    return !m_strip->isHidden();
}

void TOutlook::ArrowUp()
{
    if (m_activeTab < 1)
        return;
    // Stops once the last item is in view: with five items and three shown, m_first can reach 3,
    // which shows items 3 to 5.
    if (m_items.Count(m_activeTab) - m_shown >= m_first) {
        ++m_first;
        Layout();
    }
}

void TOutlook::ArrowDown()
{
    if (m_first > 1) {
        --m_first;
        Layout();
    }
}

void TOutlook::groupClicked(int group)
{
    // The group is active and laid out before OnTabChange runs. Only a click on a button reports
    // here; calling SetActiveTab directly does not.
    SetActiveTab(group);
    if (OnTabChange)
        OnTabChange(this, m_items.Header(group));
}

void TOutlook::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    const int w = width();
    for (TFlatImage *icon : m_icons)
        icon->move((w - 40) / 2, 5);
    for (QLabel *label : m_labels)
        label->resize(w - 2, 35);
    Layout();
    // Must follow Layout, which sets the width of the inner area but resizes only the panels it
    // shows; this brings the hidden ones to the same width.
    for (QWidget *panel : m_panels)
        panel->resize(m_inner->width(), ItemHeight);
}
