// A window's declared field-to-control pairs: the controls follow the row, a change marks the
// control dirty and puts the row in edit state, whoever posts writes what was typed, a cancel
// or a move shows the row again, and a refused value stops the post.
#include "widgets/GridFixture.h"

#include "data/DataError.h"
#include "widgets/FormBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>

using data::DatasetState;

namespace {

struct Form {
    QLineEdit descr;
    QCheckBox ok;
    QComboBox unidad;
    FormBinding binding;
    explicit Form(data::Dataset &ds) : binding(&ds)
    {
        unidad.addItems({QStringLiteral("m2"), QStringLiteral("ud"), QStringLiteral("kg")});
        binding.bind(QStringLiteral("DESCR"), &descr).bind(QStringLiteral("OK"), &ok).bind(QStringLiteral("UNIDAD"), &unidad);
    }
};

} // namespace

using FormBindingTest = GridFixture;

TEST_F(FormBindingTest, ControlsFollowTheRowAndWhatTheUserChangedIsPostedByWhoeverPosts)
{
    Form f(t);
    EXPECT_EQ(f.descr.text(), QStringLiteral("Hormigón"));
    EXPECT_TRUE(f.ok.isChecked());
    EXPECT_EQ(f.unidad.currentText(), QStringLiteral("m2"));
    t.next();
    EXPECT_EQ(f.descr.text(), QStringLiteral("Pintura"));
    EXPECT_FALSE(f.ok.isChecked());
    EXPECT_FALSE(f.binding.Dirty());

    QSignalSpy dirty(&f.binding, &FormBinding::dirtyChanged);
    f.descr.setText(QStringLiteral("Pintura plástica"));
    emit f.descr.textEdited(f.descr.text());   // as the user's typing does
    f.ok.setChecked(true);
    f.unidad.setCurrentIndex(2);
    EXPECT_TRUE(f.binding.Dirty(&f.descr));
    EXPECT_EQ(t.state(), DatasetState::Edit);
    ASSERT_EQ(dirty.count(), 1);
    // A program-made text change is not the user's.
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura"));

    t.post();   // the window's Save button, the navigation bar, a rule: all the same
    EXPECT_FALSE(f.binding.Dirty());
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Pintura plástica"));
    EXPECT_TRUE(t["OK"].asBoolean());
    EXPECT_EQ(t["UNIDAD"].asString(), QStringLiteral("kg"));
    EXPECT_EQ(dirty.count(), 2);
}

TEST_F(FormBindingTest, CancelAndMovesShowTheStoredRowAgain)
{
    Form f(t);
    f.descr.setText(QStringLiteral("Otro"));
    emit f.descr.textEdited(f.descr.text());
    t.cancel();
    EXPECT_EQ(f.descr.text(), QStringLiteral("Hormigón"));
    EXPECT_FALSE(f.binding.Dirty());

    // An empty view that is not inserting shows blank controls; an inserted row shows its
    // defaults.
    t.setFilter(QStringLiteral("COD = \"ZZZ\""));
    t.setFiltered(true);
    EXPECT_EQ(f.descr.text(), QString());
    EXPECT_FALSE(f.ok.isChecked());
    t.setFiltered(false);
    EXPECT_EQ(f.descr.text(), QStringLiteral("Hormigón"));
}

TEST_F(FormBindingTest, ARefusedValueStopsThePostAndStaysForCorrection)
{
    t["DESCR"].onValidate = [](data::Field &fd) {
        if (fd.asString().isEmpty())
            throw data::DataError(QStringLiteral("La descripción no puede quedar en blanco"));
    };
    Form f(t);
    f.descr.clear();
    emit f.descr.textEdited(QString());
    EXPECT_THROW(t.post(), data::DataError);
    EXPECT_EQ(t.state(), DatasetState::Edit);
    EXPECT_TRUE(f.binding.Dirty(&f.descr));
    f.descr.setText(QStringLiteral("Hormigón armado"));
    t.post();
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Hormigón armado"));
}

TEST_F(FormBindingTest, ARuleChangingOtherFieldsOfTheEditedRowShowsThemAndKeepsTheTyping)
{
    Form f(t);
    f.descr.setText(QStringLiteral("Nuevo texto"));
    emit f.descr.textEdited(f.descr.text());
    t["OK"].setAsBoolean(false);   // a rule of the dataset
    EXPECT_FALSE(f.ok.isChecked());
    EXPECT_EQ(f.descr.text(), QStringLiteral("Nuevo texto"));
    t.post();
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Nuevo texto"));
    EXPECT_FALSE(t["OK"].asBoolean());
}
