// The rights editor: the tree of the main menu with each level's summary, the six boxes of the
// chosen node, and their writes.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenuBar>
#include <QPointer>
#include <QTreeWidget>

#include "frame/app/Principal.h"
#include "frame/app/Seguridad_Editor.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "tests/support/BaseDatosPrueba.h"
#include "tests/support/Respondedor.h"
#include "tests/support/SesionPrueba.h"

namespace {

// Drives the rights editor as its user would: choose a level, choose a node of the option tree,
// click boxes, then compare the node's caption, the rights in memory and the stored rows. The
// fixture adds a small Clientes menu to the main window and writes two rows before it creates the
// editor, which mirrors that menu. Node captions carry a summary of the chosen level's rights, so
// the level must be chosen before a node is looked up by its text. The last test covers the
// caption helpers without a database.
class EditorSeguridad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sesion.Iniciar());
    principal = new TfrmPrincipal();
    QMenu* clientes = principal->menuBar()->addMenu("&Clientes");
    clientes->addAction("&Gestión de Clientes")->setObjectName("actClientes_Gestion");
    clientes->addSeparator();
    QMenu* informes = clientes->addMenu("Informes");
    informes->addAction("Cumpleaños")->setObjectName("actClientes_Cumple");
    QAction* oculta = clientes->addAction("Oculta");
    oculta->setObjectName("actOculta");
    oculta->setVisible(false);
    bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza('actClientes_Cumple', 3, 0, 0, 0, 0, 1, 0)");
    bd.Ejecutar("EXECUTE PROCEDURE SEG_Actualiza('actClientes_Gestion#Ventas', 2, 1, 1, 0, 0, 0, 0)");
    data->RefrescarSeguridad();
    editor = std::make_unique<TfrmSeguridad>();
  }
  void TearDown() override {
    editor.reset();
    delete principal.data();
  }
  // Looks the level up by the data of the combo's items, not by position. A level that is not
  // offered gives index -1, which leaves nothing selected.
  void Elegir(int nivel) { editor->cmbPerfil->setCurrentIndex(editor->cmbPerfil->findData(nivel)); }
  // The match is exact and includes the summary: with level 2 chosen, "Ventas" alone does not find
  // "Ventas (Cons,Mod)". Returns null when there is no match.
  QTreeWidgetItem* Nodo(const QString& texto) {
    const auto l = editor->treeOpciones->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
    return l.isEmpty() ? nullptr : l.front();
  }
  // Same order as the fields of TDerechos, so the lists of ticks below read like a rights row.
  QList<QCheckBox*> Cajas() {
    return {editor->chkConsultar, editor->chkModificar, editor->chkAlta, editor->chkEliminar, editor->chkImprimir, editor->chkCambioOptica};
  }
  TSesionPrueba sesion;
  TBaseDatosPrueba& bd = sesion.bd;
  std::unique_ptr<TdmData>& data = sesion.data;
  QPointer<TfrmPrincipal> principal;
  std::unique_ptr<TfrmSeguridad> editor;
};

TEST_F(EditorSeguridad, OnlyEditableLevelsAreOffered) {
  QList<int> niveles;
  for (int i = 0; i < editor->cmbPerfil->count(); ++i) niveles << editor->cmbPerfil->itemData(i).toInt();
  // Levels 1 and 5 are missing because their rights are fixed at none and all, whatever the table
  // holds.
  EXPECT_EQ(niveles, (QList<int>{2, 3, 4}));
}

TEST_F(EditorSeguridad, TreeFollowsTheMenuWithEachLevelsSummary) {
  Elegir(3);
  EXPECT_EQ(editor->grpOpciones->title(), "Óptico ");
  QTreeWidgetItem* raiz = editor->treeOpciones->topLevelItem(0);
  ASSERT_NE(raiz, nullptr);
  EXPECT_EQ(raiz->text(0), "Opciones");
  EXPECT_NE(Nodo("Clientes"), nullptr);
  QTreeWidgetItem* gestion = Nodo("Gestión de Clientes");
  ASSERT_NE(gestion, nullptr);
  EXPECT_EQ(TfrmSeguridad::AccionNodo(gestion), "actClientes_Gestion");
  QStringList sub;
  for (int i = 0; i < gestion->childCount(); ++i) sub << TfrmSeguridad::AccionNodo(gestion->child(i));
  // The menu entry has no submenu, and only #Ventas has a row: these six children come from the
  // editor itself.
  EXPECT_EQ(sub, (QStringList{"actClientes_Gestion#Presupuestos", "actClientes_Gestion#Ventas", "actClientes_Gestion#Facturas",
                              "actClientes_Gestion#Optometrias", "actClientes_Gestion#LentesContacto",
                              "actClientes_Gestion#Audiometrias"}));
  EXPECT_NE(Nodo("Cumpleaños (Impr)"), nullptr);  // only the print right
  EXPECT_EQ(Nodo("Oculta"), nullptr);             // hidden entries are left out
  EXPECT_NE(Nodo("Salir"), nullptr);              // entries without rights are plain nodes
  EXPECT_TRUE(TfrmSeguridad::AccionNodo(Nodo("Salir")).isEmpty());
  Elegir(2);
  // The row for this action belongs to level 3, so at level 2 the caption has no summary.
  EXPECT_NE(Nodo("Cumpleaños"), nullptr);
  EXPECT_NE(Nodo("Ventas (Cons,Mod)"), nullptr);
}

TEST_F(EditorSeguridad, BoxesShowAndWriteTheRightsOfTheNode) {
  NivelSeguridad = 5;  // the editor writes only with the modify right of its action
  // The level was changed after SetUp created the editor, so its own rights must be taken again.
  editor->ActualizarDerechos();
  Elegir(2);
  // A group node has no rights to edit.
  editor->treeOpciones->setCurrentItem(Nodo("Clientes"));
  for (QCheckBox* c : Cajas()) EXPECT_FALSE(c->isEnabled() || c->isChecked());
  editor->treeOpciones->setCurrentItem(Nodo("Ventas (Cons,Mod)"));
  QList<bool> marcadas;
  for (QCheckBox* c : Cajas()) {
    EXPECT_TRUE(c->isEnabled());
    marcadas << c->isChecked();
  }
  EXPECT_EQ(marcadas, (QList<bool>{true, true, false, false, false, false}));
  // Selecting the node wrote nothing.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD").toInt(), 2);

  editor->chkModificar->click();
  editor->chkCambioOptica->click();
  // From (Cons,Mod), the first click removes Mod and the second adds CambOpt.
  EXPECT_EQ(editor->treeOpciones->currentItem()->text(0), "Ventas (Cons,CambOpt)");
  // The test does not refresh the rights here, so the editor's write must also have reached what
  // LeerDerechos reads.
  EXPECT_EQ(LeerDerechos("actClientes_Gestion#Ventas", 2), (TDerechos{true, false, false, false, false, true}));
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD").toInt(), 2);

  // A new pair gets its row; unticking every box leaves the plain caption.
  editor->treeOpciones->setCurrentItem(Nodo("Facturas"));
  editor->chkImprimir->click();
  EXPECT_EQ(editor->treeOpciones->currentItem()->text(0), "Facturas (Impr)");
  editor->chkImprimir->click();
  EXPECT_EQ(editor->treeOpciones->currentItem()->text(0), "Facturas");
  // Clearing the last box keeps the row with every right refused; it is not deleted.
  EXPECT_EQ(bd.Valor("SELECT COUNT(*) FROM AX_SEGURIDAD WHERE SEG_ACCION = 'actClientes_Gestion#Facturas' AND SEG_NIV_ID = 2").toInt(), 1);
  // Other levels are untouched.
  EXPECT_EQ(LeerDerechos("actClientes_Gestion#Ventas", 3), TDerechos{});
}

TEST(TextosSeguridad, AmpersandAndSummary) {
  EXPECT_EQ(QuitarAmpersand("&Clientes"), "Clientes");
  // In Qt captions a doubled ampersand stands for a literal one, so one of the two must survive.
  EXPECT_EQ(QuitarAmpersand("Pedidos && Albaranes"), "Pedidos & Albaranes");
  EXPECT_EQ(TextoNodoSinResumen("Ventas (Cons,Impr)"), "Ventas");
  EXPECT_EQ(TextoNodoSinResumen("Ventas"), "Ventas");
  // The leading space belongs to the summary, so it can be appended directly to a caption; with no
  // rights the result is empty, without even the space.
  EXPECT_EQ(ResumenDerechos({false, false, false, false, true, false}), " (Impr)");
  EXPECT_EQ(ResumenDerechos(TDerechos::Todos()), " (Cons,Mod,Alta,Elim,Impr,CambOpt)");
  EXPECT_EQ(ResumenDerechos({}), "");
}

}  // namespace
