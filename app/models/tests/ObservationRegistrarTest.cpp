#include "app/models/ObservationRegistrar.h"

#include "StoreTestSupport.h"
#include "app/models/StoreContext.h"

#include <gtest/gtest.h>

using namespace larkspur::models;
using namespace larkspur::models::testing;

namespace {

// A view that shows one property of one row and counts how often it was told to redraw.
struct View {
    ObservationRegistrar& registrar;
    int redraws = 0;

    template <class R, class T> void show(const R& row, T R::*member)
    {
        registrar.track([&] { (void)registrar.read(row, member); }, [this] { ++redraws; });
    }
};

} // namespace

TEST(ObservationRegistrar, FiresOnceForTheReadPropertiesOnly)
{
    ObservationRegistrar registrar;
    const auto w = wallet(1);
    View view{registrar};
    view.show(w, &Wallet::name);
    EXPECT_TRUE(registrar.observesRow("Wallet", w.id));
    EXPECT_FALSE(registrar.observesRow("Wallet", uuid(2)));

    registrar.changed({"Wallet", w.id, "icon"});
    registrar.changed({"Wallet", uuid(2), "name"});
    EXPECT_EQ(view.redraws, 0);
    registrar.changed({"Wallet", w.id, "name"});
    EXPECT_EQ(view.redraws, 1);
    // Told once; a view that wants more reads again.
    registrar.changed({"Wallet", w.id, "name"});
    EXPECT_EQ(view.redraws, 1);
    EXPECT_FALSE(registrar.observesRow("Wallet", w.id));

    view.show(w, &Wallet::name);
    registrar.changedClass("Fund");
    EXPECT_EQ(view.redraws, 1);
    registrar.changedRow("Wallet", w.id);
    EXPECT_EQ(view.redraws, 2);

    const auto token = registrar.track([&] { (void)registrar.read(w, &Wallet::icon); }, [&] { ADD_FAILURE(); });
    registrar.cancel(token);
    registrar.changedAll();
    // Reads outside a tracking arm nothing.
    (void)registrar.read(w, &Wallet::name);
    EXPECT_EQ(registrar.track([] {}, [&] { ADD_FAILURE(); }), 0u);
    registrar.changedAll();
}

TEST(ObservationRegistrar, ACallbackMayReadAgain)
{
    ObservationRegistrar registrar;
    const auto w = wallet(1);
    int redraws = 0;
    std::function<void()> render = [&] {
        registrar.track([&] { (void)registrar.read(w, &Wallet::name); },
                        [&] {
                            ++redraws;
                            render();
                        });
    };
    render();
    registrar.changed({"Wallet", w.id, "name"});
    registrar.changed({"Wallet", w.id, "name"});
    EXPECT_EQ(redraws, 2);
}

TEST(ObservationRegistrar, StoreWritesTellTheViewsThatReadTheChangedProperty)
{
    TempDir dir;
    StoreContext context(dir.store());
    ObservationRegistrar registrar;
    context.setObservationRegistrar(&registrar);
    context.upsert(wallet(1));
    context.upsert(fund(10, 1));
    context.save();

    View name{registrar};
    View balance{registrar};
    View fundName{registrar};
    const auto stored = *context.fetchOne<Wallet>({.where = "id = ?", .params = {uuid(1)}});
    name.show(stored, &Wallet::name);
    balance.show(stored, &Wallet::availableBalance);
    fundName.show(*context.fetchOne<Fund>({.where = "id = ?", .params = {uuid(10)}}), &Fund::name);

    context.upsert(stored); // same values: nothing changed
    auto renamed = stored;
    renamed.name = "新名字";
    context.upsert(renamed);
    EXPECT_EQ(name.redraws, 1);
    EXPECT_EQ(balance.redraws, 0);
    EXPECT_EQ(fundName.redraws, 0);

    auto richer = renamed;
    richer.availableBalance = 200;
    context.update(richer);
    EXPECT_EQ(balance.redraws, 1);

    // Removing the wallet removes its funds too.
    context.remove(richer);
    EXPECT_EQ(fundName.redraws, 1);

    // A rollback takes back values views may have read.
    name.show(renamed, &Wallet::name);
    context.rollback();
    EXPECT_EQ(name.redraws, 2);
    EXPECT_EQ(context.fetchOne<Wallet>({.where = "id = ?", .params = {uuid(1)}})->name, wallet(1).name);

    balance.show(wallet(1), &Wallet::availableBalance);
    EXPECT_EQ(context.removeWhere<Wallet>({.where = "id = ?", .params = {uuid(1)}}), 1);
    EXPECT_EQ(balance.redraws, 2);
    context.save();
}
