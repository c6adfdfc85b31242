/*
 * Checks a list that owns its objects: how items are added, reached, replaced, copied and freed.
 * The items count themselves while alive, and the fixture compares that count after each test, so
 * a leak or a double release shows even where the visible contents are right.
 */
#include "platform/ObjectList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zori {
namespace {

// Counts live objects, so a test sees exactly which items a list freed.
struct Contado {
    static inline int vivos = 0;
    std::string nome;
    Contado() { ++vivos; }
    // The copy must count itself, since its destructor will subtract one; the implicit copy
    // constructor would drive vivos below zero.
    Contado(const Contado& o) : nome(o.nome) { ++vivos; }
    Contado& operator=(const Contado&) = default;
    ~Contado() { --vivos; }
};

class ObjectList : public ::testing::Test {
protected:
    void SetUp() override { Contado::vivos = 0; }
    // Runs after the locals of the test body are gone, lists included, so a count other than zero
    // means an item was leaked or freed twice.
    void TearDown() override { EXPECT_EQ(Contado::vivos, 0); }
};

TEST_F(ObjectList, NewAddItemsCountClear) {
    TZORiObjectList<Contado> lista;
    lista.New().nome = "a";
    lista.Add().nome = "b";
    ASSERT_EQ(lista.Count(), 2u);
    EXPECT_EQ(lista.Items(0).nome, "a");
    EXPECT_EQ(lista[1].nome, "b");
    std::vector<std::string> nomes;
    for (const auto& item : lista) nomes.push_back(item.nome);
    EXPECT_EQ(nomes, (std::vector<std::string>{"a", "b"}));
    try {
        lista.Items(2);
        FAIL() << "índice 2 aceito numa lista de dois";
    } catch (const EZORiException& e) {
        EXPECT_STREQ(e.what(), "Índice fora dos limites da lista (2)");
    }
    lista.Clear();
    EXPECT_EQ(lista.Count(), 0u);
    EXPECT_EQ(Contado::vivos, 0);
}

TEST_F(ObjectList, SubstituirLiberaOAnteriorMasNuncaOProprioItem) {
    TZORiObjectList<Contado> lista;
    lista.New().nome = "a";
    lista.New().nome = "b";

    auto novo = std::make_unique<Contado>();
    novo->nome = "c";
    lista.SetItems(0, std::move(novo));
    EXPECT_EQ(lista[0].nome, "c");
    EXPECT_EQ(Contado::vivos, 2);  // "a" was freed

    Contado* mesmo = &lista[0];
    // For this call two owners point at one object. The list has to recognize its own item and let
    // go of the argument without deleting it, or the slot would dangle.
    lista.SetItems(0, std::unique_ptr<Contado>(mesmo));  // the object it already holds
    EXPECT_EQ(&lista[0], mesmo);
    EXPECT_EQ(lista[0].nome, "c");
    EXPECT_EQ(Contado::vivos, 2);

    Contado* doOutroLugar = &lista[1];
    // Item 1 put in slot 0 as well would be deleted twice. The refusal must also leave the object
    // alive, which the count of 2 below confirms.
    EXPECT_THROW(lista.SetItems(0, std::unique_ptr<Contado>(doOutroLugar)), EZORiException);
    EXPECT_THROW(lista.SetItems(0, nullptr), EZORiException);
    EXPECT_EQ(lista[0].nome, "c");
    EXPECT_EQ(lista[1].nome, "b");
    EXPECT_EQ(Contado::vivos, 2);
}

TEST_F(ObjectList, CopiaProfundaEIndependente) {
    auto origem = std::make_unique<TZORiObjectList<Contado>>();
    origem->New().nome = "a";
    origem->New().nome = "b";
    TZORiObjectList<Contado> destino;
    destino.New().nome = "velho";

    destino.Assign(*origem);
    // Freeing the source before reading destino shows that Assign copied the objects and not just
    // their pointers.
    origem.reset();
    ASSERT_EQ(destino.Count(), 2u);
    EXPECT_EQ(destino[0].nome, "a");
    EXPECT_EQ(destino[1].nome, "b");

    destino.Assign(destino);  // onto itself: nothing lost
    EXPECT_EQ(destino.Count(), 2u);
    TZORiObjectList<Contado> copia = destino;
    copia[0].nome = "mudado";
    EXPECT_EQ(destino[0].nome, "a");
}

}  // namespace
}  // namespace zori
