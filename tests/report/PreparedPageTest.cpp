// A prepared page keeps its items compactly: every item must read back exactly as it was added
// (kind, place to the bit, text, null or not, and the very look), through copies, after the
// page is squeezed and added to again, after a rollback, and on a page with more different
// coordinates than its compact indices can name.
#include "report/PreparedReport.h"

#include <QDataStream>
#include <QIODevice>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

using namespace report;

namespace {

quint64 bits(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void expectSame(const PreparedItem &want, const ItemRef &got, int at)
{
    EXPECT_EQ(int(got.kind), int(want.kind)) << at;
    EXPECT_EQ(bits(got.rect.x()), bits(want.rect.x())) << at;
    EXPECT_EQ(bits(got.rect.y()), bits(want.rect.y())) << at;
    EXPECT_EQ(bits(got.rect.width()), bits(want.rect.width())) << at;
    EXPECT_EQ(bits(got.rect.height()), bits(want.rect.height())) << at;
    EXPECT_EQ(got.text.isNull(), want.text.isNull()) << at;
    EXPECT_EQ(got.text, want.text) << at;
    EXPECT_EQ(got.look.get(), want.look.get()) << at;
}

void expectItems(const std::vector<PreparedItem> &want, const PageItems &got)
{
    ASSERT_EQ(got.size(), qsizetype(want.size()));
    int at = 0;
    for (const ItemRef &i : got) {
        expectSame(want[size_t(at)], i, at);
        ++at;
    }
}

std::vector<PreparedItem> sampleItems()
{
    auto bold = std::make_shared<ItemLook>();
    bold->font.bold = true;
    auto framed = std::make_shared<ItemLook>();
    framed->frameSides = FrameAll;
    const std::shared_ptr<const ItemLook> boldLook = bold, framedLook = framed;
    const QString shared = QStringLiteral("1.234,56");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ItemKind kind;
        QRectF rect;
        QString text;
        std::shared_ptr<const ItemLook> look;
    };
    const Case cases[] = {
        {ItemKind::Text, QRectF(10, 20, 30, 5), shared, boldLook},
        {ItemKind::Text, QRectF(40, 20, 30, 5), shared, boldLook},                 // same text, same top
        {ItemKind::Text, QRectF(40, 20, 30, 5), QString(shared.constData(), 8), boldLook}, // same characters, other string
        {ItemKind::Text, QRectF(10, 25, 30, 5), QString(), boldLook},               // null text
        {ItemKind::Text, QRectF(10, 30, 30, 5), QString(QLatin1String("")), boldLook}, // empty, not null
        {ItemKind::Text, QRectF(0.0, -0.0, 1e-300, 1e300), QStringLiteral("ceros"), framedLook},
        {ItemKind::Line, QRectF(-0.0, 0.0, 0.1 + 0.2, 0.3), QString(), framedLook},   // zeros of other sign
        {ItemKind::Text, QRectF(0.0, -0.0, 0.3, 0.1 + 0.2), QStringLiteral("x"), PreparedItem::defaultLook()},
        {ItemKind::Rectangle, QRectF(5, 5, -10, -2.5), QString(), framedLook},
        {ItemKind::RoundRectangle, QRectF(nan, 1, 2, nan), QString(), framedLook},
        {ItemKind::Barcode, QRectF(1, 2, 3, 4), QStringLiteral("8412345678905"), PreparedItem::defaultLook()},
        {ItemKind::RichText, QRectF(1, 2, 3, 4), QStringLiteral("<b>negrita</b>"), boldLook},
        {ItemKind::Picture, QRectF(1, 2, 3, 4), QString(), std::make_shared<const ItemLook>()},
        {ItemKind::Text, QRectF(10, 20, 30, 5), shared, framedLook},                // same place, other look
    };
    std::vector<PreparedItem> items;
    for (const Case &c : cases) {
        PreparedItem it;
        it.kind = c.kind;
        it.rect = c.rect;
        it.text = c.text;
        it.look = c.look;
        items.push_back(it);
    }
    return items;
}

} // namespace

TEST(PreparedPage, ItemsReadBackExactlyThroughCopiesSqueezeAndRollback)
{
    const std::vector<PreparedItem> items = sampleItems();
    PageItems page;
    for (const PreparedItem &i : items)
        page.append(i);
    expectItems(items, page);

    // A copy reads the same, and each can be added to on its own.
    PageItems copy = page;
    expectItems(items, copy);
    page.squeeze();
    expectItems(items, page);
    std::vector<PreparedItem> more = items;
    for (const PreparedItem &i : items) {
        page.append(i);
        more.push_back(i);
    }
    expectItems(more, page);
    expectItems(items, copy);

    // Taken back to a few items and laid out again differently.
    page.truncate(3);
    std::vector<PreparedItem> again(items.begin(), items.begin() + 3);
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        page.append(*it);
        again.push_back(*it);
    }
    expectItems(again, page);

    // Saved as it reads: the null text stays null.
    QByteArray a, b;
    {
        QDataStream s(&a, QIODevice::WriteOnly);
        for (const PreparedItem &i : items)
            s << i.text << i.rect;
    }
    {
        QDataStream s(&b, QIODevice::WriteOnly);
        for (const ItemRef &i : copy)
            s << i.text << i.rect;
    }
    EXPECT_EQ(a, b);

    page.clear();
    EXPECT_TRUE(page.isEmpty());
    EXPECT_EQ(page.capacity(), 0);
}

// A page with more than 65,535 different coordinates: those past the compact indices keep
// their places whole, and a rollback into them and more items after it read back right.
TEST(PreparedPage, PageWithTensOfThousandsOfDifferentPlacesReadsBackExactly)
{
    const auto look = std::make_shared<const ItemLook>();
    std::vector<PreparedItem> items;
    PageItems page;
    auto add = [&](int k) {
        PreparedItem it;
        it.look = look;
        it.rect = QRectF(k * 0.001, 297.0 / (k + 1), 10 + (k % 7), 4);
        it.text = QString::number(k);
        items.push_back(it);
        page.append(it);
    };
    for (int k = 0; k < 40000; ++k)
        add(k);
    expectItems(items, page);

    page.truncate(35000);
    items.resize(35000);
    for (int k = 50000; k < 70000; ++k)
        add(k);
    expectItems(items, page);
    const PageItems copy = page;
    page.squeeze();
    expectItems(items, page);
    expectItems(items, copy);
}
