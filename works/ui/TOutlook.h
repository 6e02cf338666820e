#pragma once
// The side bar of the works navigator, in the manner of a mail program's shortcut bar: group
// buttons, and under the active group a column of large icons with captions. An arrow strip
// at the right appears when the active group's items do not fit, and scrolls them one at a
// time.
//
//     auto *bar = new TOutlook(parent);
//     bar->Items()->SetHeaders({"Opciones"});
//     bar->Items()->AddItem(1, "Ficha Obra", icon);
//     bar->Rebuild();
//     bar->SetActiveTab(1);
//     bar->OnItemClick = [](TOutlook *, int item) { ... };   // items count from 1
//
// Groups and items are numbered from 1; numbers out of range give an empty caption, no
// picture, a count of 0.

#include <QByteArray>
#include <QFrame>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QToolButton;
class TOutlook;

// The groups, captions and pictures of a side bar.
class TOutlookItems {
public:
    explicit TOutlookItems(TOutlook *owner = nullptr) : m_owner(owner) {}

    // Count of groups (group 0) or of a group's items.
    int Count(int group = 0) const;
    QString Header(int group) const;
    QString Caption(int group, int item) const;
    QPixmap Picture(int group, int item) const;

    // Replaces the groups: each gets no items.
    void SetHeaders(const QStringList &headers);
    void AddItem(int group, const QString &caption, const QPixmap &picture = {});
    void SetPicture(int group, int item, const QPixmap &picture);

    // The stored text forms: "Headers" (one caption a line) and "Contents" (for each group
    // a line with its number counted from 0, then its captions, one a line).
    QString HeadersText() const;
    QString ContentsText() const;
    // Reading them rebuilds the owning bar (after "Contents"). A "Contents" line equal to the
    // next group's number switches to that group; lines before the first number are ignored.
    void ReadHeaders(const QString &text);
    void ReadContents(const QString &text);
    // The stored "Images": every item's picture, group by group and item by item, as an image
    // list of 32 by 32 icons. Reading gives each item the next icon and rebuilds the owning
    // bar; a stream that is no image list fails with "Failed to read ImageList data from
    // stream" and changes nothing.
    QByteArray ImagesData() const;
    void ReadImages(const QByteArray &stream);

    // Uses `other`'s groups, captions and pictures.
    void Assign(const TOutlookItems &other);

private:
    struct Group {
        QString header;
        QStringList captions;
        std::vector<QPixmap> pictures;
    };
    std::vector<Group> m_groups;
    TOutlook *m_owner;
};

// One flat icon button: raised edge while the mouse is over it, sunken while pressed.
class TFlatImage : public QWidget {
    Q_OBJECT
public:
    explicit TFlatImage(QWidget *parent = nullptr);

    QPixmap Picture() const { return m_picture; }
    void SetPicture(const QPixmap &picture);
    int Index = 0;        // the item's number within its group
    QString StrValue;     // the item's caption
    bool Hot() const { return m_hot; }
    bool Pressed() const { return m_pressed; }

    std::function<void(TFlatImage *)> OnClick;

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QPixmap m_picture;
    bool m_hot = false;
    bool m_pressed = false;
};

class TOutlook : public QFrame {
    Q_OBJECT
public:
    static constexpr int ItemHeight = 70;
    static constexpr int ButtonHeight = 18;
    static constexpr int StripWidth = 14;

    explicit TOutlook(QWidget *parent = nullptr);
    ~TOutlook() override;

    TOutlookItems *Items() { return &m_items; }
    // Uses `items`' groups, captions and pictures and rebuilds the bar.
    void SetItems(const TOutlookItems &items);

    int ActiveTab() const { return m_activeTab; }
    // Ignored above the number of group buttons; otherwise makes the group active, shows its
    // first item at the top and lays the bar out again.
    void SetActiveTab(int tab);

    // Makes the buttons, panels, icons and labels from the items, then lays the bar out.
    void Rebuild();

    // Scrolling by the arrow strip: Up shows one item further down the group, Down one back.
    void ArrowUp();
    void ArrowDown();

    // What the last layout showed (for the arrows and for tests).
    int FirstShown() const { return m_first; }
    int ShownCount() const { return m_shown; }
    bool ArrowsVisible() const;
    QList<QToolButton *> GroupButtons() const { return m_buttons; }
    QList<TFlatImage *> Icons() const { return m_icons; }
    QList<QWidget *> Panels() const { return m_panels; }
    QList<QLabel *> Labels() const { return m_labels; }

    std::function<void(TOutlook *, const QString &caption)> OnTabChange;
    std::function<void(TOutlook *, int item)> OnItemClick;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void Layout();
    void groupClicked(int group);

    TOutlookItems m_items;
    int m_activeTab = 0;
    // The first item shown of the active group and the count shown by the last layout:
    // each bar keeps its own, so scrolling one navigator leaves the others as they were.
    int m_first = 1;
    int m_shown = 0;

    QWidget *m_inner = nullptr;     // the item area
    QWidget *m_strip = nullptr;     // right strip with the arrows at its bottom
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QList<QToolButton *> m_buttons;
    QList<QWidget *> m_panels;
    QList<TFlatImage *> m_icons;
    QList<QLabel *> m_labels;
};
