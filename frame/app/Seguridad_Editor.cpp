/*
 * Lets a user edit, for one access level at a time, the rights on the main window's menu actions.
 * Choosing a level rebuilds a tree from the live menu, and selecting a node loads its stored
 * rights into six check boxes. A click on a box writes all six through a stored procedure,
 * refreshes the data module's security data and redraws the node's summary. The item data of each
 * action node carries the action name that links tree, boxes and database.
 */
#include "frame/app/Seguridad_Editor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QVariantList>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "frame/app/Principal.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Seguridad.h"
#include "frame/data/Traduccion.h"

// ---- The rights editor ---------------------------------------------------------------------

namespace {
// RolAccion holds the action name and stays empty on the root and on plain menu nodes, which is
// how the other methods know there is nothing to edit. RolCaption holds the caption without its
// summary.
constexpr int RolAccion = Qt::UserRole;
constexpr int RolCaption = Qt::UserRole + 1;
}  // namespace

// Drops the mnemonic mark and copies the character after it unexamined, so "&Ventas" gives
// "Ventas" and "A && B" gives "A & B". A lone "&" at the end is dropped.
QString QuitarAmpersand(const QString& texto) {
  QString r;
  for (int i = 0; i < texto.size(); ++i) {
    if (texto[i] == QLatin1Char('&') && i + 1 < texto.size()) ++i;
    else if (texto[i] == QLatin1Char('&')) continue;
    r += texto[i];
  }
  return r;
}

// Cuts at the last " (" only, so "Lentes (X) (Cons,Mod)" gives "Lentes (X)". Text not ending in
// ")" comes back unchanged.
QString TextoNodoSinResumen(const QString& texto) {
  if (!texto.endsWith(QLatin1Char(')'))) return texto;
  const int i = texto.lastIndexOf(QStringLiteral(" ("));
  return i < 0 ? texto : texto.left(i);
}

// With only Consultar and Imprimir set the result is " (Cons,Impr)", leading space included, so it
// can be appended straight to a caption. No rights give an empty string.
QString ResumenDerechos(const TDerechos& d) {
  QStringList l;
  if (d.Consultar) l << QStringLiteral("Cons");
  if (d.Modificar) l << QStringLiteral("Mod");
  if (d.Alta) l << QStringLiteral("Alta");
  if (d.Eliminar) l << QStringLiteral("Elim");
  if (d.Imprimir) l << QStringLiteral("Impr");
  if (d.CambioOptica) l << QStringLiteral("CambOpt");
  return l.isEmpty() ? QString() : QStringLiteral(" (") + l.join(QLatin1Char(',')) + QStringLiteral(")");
}

TfrmSeguridad::TfrmSeguridad(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSeguridad"));
  setWindowTitle(_("Configuración de los Niveles de Acceso"));
  auto* l = new QVBoxLayout(this);
  cmbPerfil = new QComboBox(this);
  cmbPerfil->setObjectName(QStringLiteral("cmbPerfil"));
  l->addWidget(cmbPerfil);
  auto* h = new QHBoxLayout;
  l->addLayout(h);
  treeOpciones = new QTreeWidget(this);
  treeOpciones->setObjectName(QStringLiteral("treeOpciones"));
  treeOpciones->setHeaderHidden(true);
  h->addWidget(treeOpciones, 1);
  grpOpciones = new QGroupBox(this);
  grpOpciones->setObjectName(QStringLiteral("grpOpciones"));
  auto* g = new QVBoxLayout(grpOpciones);
  // Takes the pointer by reference to fill the member itself. It connects clicked, not toggled,
  // because clicked is not emitted by setChecked: loading rights into the boxes must not save
  // them.
  auto caja = [this, g](QCheckBox*& c, const char* nombre, const char* texto) {
    c = new QCheckBox(_(texto), grpOpciones);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setEnabled(false);
    g->addWidget(c);
    connect(c, &QCheckBox::clicked, this, &TfrmSeguridad::GuardarCambios);
  };
  caja(chkConsultar, "chkConsultar", "Permitir acceso");
  caja(chkModificar, "chkModificar", "Modificar Fichas");
  caja(chkAlta, "chkAlta", "Crear  Fichas");
  caja(chkEliminar, "chkEliminar", "Eliminar  Fichas");
  caja(chkImprimir, "chkImprimir", "Imprimir");
  caja(chkCambioOptica, "chkCambioOptica", "Acceso a otras ópticas");
  h->addWidget(grpOpciones);

  // Levels 1 and 5 have fixed meanings and are not edited.
  cdsNiveles = new TClientDataSet(this);
  cdsNiveles->setObjectName(QStringLiteral("cdsNiveles"));
  if (dmData && dmData->cdsNivelesSeguridad) {
    // The filter and the loop work on a clone, so the data module's own dataset keeps its filter
    // and position.
    cdsNiveles->CloneCursor(dmData->cdsNivelesSeguridad);
    cdsNiveles->SetFilter(QStringLiteral("ID > 1 and ID <> 5"));
    cdsNiveles->SetFiltered(true);
    for (cdsNiveles->First(); !cdsNiveles->Eof(); cdsNiveles->Next())
      cmbPerfil->addItem(cdsNiveles->FieldByName(QStringLiteral("NIV_NIVEL"))->AsString(),
                         cdsNiveles->FieldByName(QStringLiteral("ID"))->AsInteger());
  }
  // Adding the first item to an empty combo selects it, so the selection is cleared to make the
  // user pick a level. This happens before the connections, and the tree stays empty until then.
  cmbPerfil->setCurrentIndex(-1);
  connect(cmbPerfil, &QComboBox::currentIndexChanged, this, &TfrmSeguridad::cmbPerfilClick);
  connect(treeOpciones, &QTreeWidget::currentItemChanged, this, &TfrmSeguridad::treeOpcionesChange);
  ActualizarDerechos();
}

// Reads again whether the logged employee may modify here, then reloads the boxes so their enabled
// state follows. Call it after the employee's rights change.
void TfrmSeguridad::ActualizarDerechos() {
  modificar_ = TieneDerechoModificar(QLatin1String(Accion), false);
  treeOpcionesChange();
}

TfrmSeguridad::~TfrmSeguridad() = default;

// With no level chosen currentData is invalid and this gives 0, which GuardarCambios rejects.
int TfrmSeguridad::NivelElegido() const { return cmbPerfil->currentData().toInt(); }

QString TfrmSeguridad::AccionNodo(const QTreeWidgetItem* nodo) {
  return nodo ? nodo->data(0, RolAccion).toString() : QString();
}

// The summaries in the node texts belong to one level, so a change of level rebuilds the whole
// tree instead of updating it.
void TfrmSeguridad::cmbPerfilClick() {
  if (cmbPerfil->currentIndex() < 0) return;
  grpOpciones->setTitle(cmbPerfil->currentText() + QStringLiteral(" "));
  TRelojEspera reloj;
  treeOpciones->hide();
  cargando_ = true;
  treeOpciones->clear();
  auto* raiz = new QTreeWidgetItem(treeOpciones, QStringList{_("Opciones")});
  if (frmPrincipal)
    for (QAction* a : frmPrincipal->MenuPrincipal()) AnadirMenu(a, raiz);
  treeOpciones->expandAll();
  cargando_ = false;
  // The root has no action name, so selecting it leaves the boxes unticked and disabled until an
  // action is picked.
  treeOpciones->setCurrentItem(raiz);
  treeOpcionesChange();
  treeOpciones->show();
}

// Adds a node for the entry and descends into its submenu, so the tree mirrors the menu's nesting.
// An entry without a submenu ends the recursion as a plain node without rights.
void TfrmSeguridad::AnadirMenu(QAction* entrada, QTreeWidgetItem* padre) {
  auto* nodo = new QTreeWidgetItem(padre, QStringList{QuitarAmpersand(entrada->text())});
  QMenu* m = entrada->menu();
  if (!m) return;
  for (QAction* hija : m->actions()) {
    if (!hija->isVisible() || hija->isSeparator()) continue;
    // Rights hang only on a named leaf action not marked "SinDerechos". Anything else goes back
    // through AnadirMenu, as a branch or a plain node.
    const bool conAccion = !hija->menu() && !hija->objectName().isEmpty() && !hija->property("SinDerechos").toBool();
    if (!conAccion) {
      AnadirMenu(hija, nodo);
      continue;
    }
    QTreeWidgetItem* n = AnadirAccion(QuitarAmpersand(hija->text()), hija->objectName(), hija->icon(), nodo);
    // The sections of the client card have no menu entry of their own. Their rights are stored
    // under the action name plus a suffix, such as "actClientes_Gestion#Ventas", and shown as
    // children of that action.
    if (hija->objectName() == QLatin1String("actClientes_Gestion")) {
      static const std::pair<const char*, const char*> subderechos[] = {
          {"#Presupuestos", "Presupuestos"}, {"#Ventas", "Ventas"},           {"#Facturas", "Facturas"},
          {"#Optometrias", "Optometrías"},   {"#LentesContacto", "Lentes de Contacto"}, {"#Audiometrias", "Audiometrías"}};
      for (const auto& [sufijo, caption] : subderechos)
        AnadirAccion(_(caption), hija->objectName() + QString::fromLatin1(sufijo), QIcon(), n);
    }
  }
}

// Both roles must be set before MostrarResumenDerechos, which reads the action name and the
// caption back from the node.
QTreeWidgetItem* TfrmSeguridad::AnadirAccion(const QString& caption, const QString& accion, const QIcon& imagen,
                                             QTreeWidgetItem* padre) {
  auto* n = new QTreeWidgetItem(padre, QStringList{caption});
  n->setIcon(0, imagen);
  n->setData(0, RolAccion, accion);
  n->setData(0, RolCaption, caption);
  MostrarResumenDerechos(n);
  return n;
}

void TfrmSeguridad::MostrarResumenDerechos(QTreeWidgetItem* nodo) {
  // The caption is kept apart, so one holding parentheses is never cut.
  const QString caption = nodo->data(0, RolCaption).toString();
  // Building from the bare caption each time keeps repeated calls from piling one summary on
  // another.
  nodo->setText(0, caption + ResumenDerechos(FilaDerechos(AccionNodo(nodo), NivelElegido())));
}

// Also serves to undo a click that was refused or failed, since it sets the boxes from
// FilaDerechos and not from their present state. Without an action they are cleared and disabled.
void TfrmSeguridad::treeOpcionesChange() {
  cargando_ = true;
  const QString accion = AccionNodo(treeOpciones->currentItem());
  const TDerechos d = accion.isEmpty() ? TDerechos{} : FilaDerechos(accion, NivelElegido());
  const std::pair<QCheckBox*, bool> cajas[] = {{chkConsultar, d.Consultar}, {chkModificar, d.Modificar},
                                               {chkAlta, d.Alta},           {chkEliminar, d.Eliminar},
                                               {chkImprimir, d.Imprimir},   {chkCambioOptica, d.CambioOptica}};
  for (const auto& [c, v] : cajas) {
    c->setChecked(v);
    c->setEnabled(!accion.isEmpty() && modificar_);
  }
  cargando_ = false;
}

// Saves the six boxes as one row for the selected action and level. Ticking Imprimir where only
// Consultar was set sends 1, 0, 0, 0, 1, 0.
void TfrmSeguridad::GuardarCambios() {
  if (cargando_) return;
  QTreeWidgetItem* nodo = treeOpciones->currentItem();
  const QString accion = AccionNodo(nodo);
  // The limit covers both 0, no level chosen, and level 1, which is not editable.
  if (accion.isEmpty() || NivelElegido() <= 1) return;
  if (!modificar_) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    treeOpcionesChange();
    return;
  }
  {
    // The driver commits the write when the statement is freed, so it is freed before the re-read.
    QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
    q.prepare(QStringLiteral("execute procedure SEG_Actualiza(:ACCION, :NIV_ID, :ACCESO_CONSULTAR, :ACCESO_MODIFICAR, "
                             ":ACCESO_ALTA, :ACCESO_ELIMINAR, :ACCESO_IMPRIMIR, :ACCESO_CAMBIO_OPTICA)"));
    q.bindValue(QStringLiteral(":ACCION"), accion);
    q.bindValue(QStringLiteral(":NIV_ID"), NivelElegido());
    q.bindValue(QStringLiteral(":ACCESO_CONSULTAR"), chkConsultar->isChecked() ? 1 : 0);
    q.bindValue(QStringLiteral(":ACCESO_MODIFICAR"), chkModificar->isChecked() ? 1 : 0);
    q.bindValue(QStringLiteral(":ACCESO_ALTA"), chkAlta->isChecked() ? 1 : 0);
    q.bindValue(QStringLiteral(":ACCESO_ELIMINAR"), chkEliminar->isChecked() ? 1 : 0);
    q.bindValue(QStringLiteral(":ACCESO_IMPRIMIR"), chkImprimir->isChecked() ? 1 : 0);
    q.bindValue(QStringLiteral(":ACCESO_CAMBIO_OPTICA"), chkCambioOptica->isChecked() ? 1 : 0);
    if (!q.exec()) {
      MostrarError(q.lastError().text());
      // The boxes go back to what is stored.
      treeOpcionesChange();
      return;
    }
  }
  // The refresh must come before the summary, which is built from FilaDerechos and would otherwise
  // risk showing the rights from before the write.
  if (dmData) dmData->RefrescarSeguridad();
  MostrarResumenDerechos(nodo);
}
