/*
 * Lists the visible brands of one product group, narrowed by supplier, category and part of the
 * name. The controls lead to Recargar, which copies them into the query parameters and reopens the
 * rows. A change of group goes through GrupoPulsado, which refills both combos first because their
 * entries depend on the group. llenando_ keeps the combos quiet during that refill, and creando_
 * holds back the reading until the base FormCreate opens the rows.
 */
#include "purchasing/Proveedor_Marca_Gestion.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Ficha.h"
#include "purchasing/Proveedor_Marca.h"
#include "purchasing/Compras_Partes.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }

// The supplier column that says a supplier sells the group's products.
const char* ColumnaGrupoProveedor(int grupo) {
  // Group 5 and any number outside 1 to 4 share the default, so the SQL built in LlenarCombos gets
  // a column name in every case.
  switch (grupo) {
    case 1: return "PRV_MONT";
    case 2: return "PRV_CRIS";
    case 3: return "PRV_LENT";
    case 4: return "PRV_AUDI";
    default: return "PRV_OTRO";
  }
}
}  // namespace

// A null PRV, PRS or TEXTO switches its own condition off, and the casts give the server a type
// for the null test. The left joins keep brands that have no supplier or category.
TfrmProveedor_Marca_Gestion::TfrmProveedor_Marca_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmProveedor_Marca_Gestion"));
  setWindowTitle(_("Marcas"));
  // Every filter is a bound parameter: a typed quote or "%" is only a letter of the name.
  cdsDatos->SetCommandText(S(
      "SELECT M.ID, M.MAR_MARCA, P.PRV_NOMBRE_COMERCIAL, S.PRS_SUBGRUPO, M.MAR_PRG_ID, M.MAR_PRV_ID, M.MAR_PRS_ID "
      "FROM PR_MARCAS M LEFT JOIN PR_PROVEEDORES P ON P.ID = M.MAR_PRV_ID "
      "LEFT JOIN PR_SUBGRUPOS S ON S.ID = M.MAR_PRS_ID "
      "WHERE COALESCE(M.MAR_OCULTO, 0) = 0 AND M.MAR_PRG_ID = :GRUPO "
      "AND (CAST(:PRV AS BIGINT) IS NULL OR M.MAR_PRV_ID = :PRV) "
      "AND (CAST(:PRS AS BIGINT) IS NULL OR M.MAR_PRS_ID = :PRS) "
      "AND (CAST(:TEXTO AS VARCHAR(100)) IS NULL OR M.MAR_MARCA CONTAINING :TEXTO) "
      "ORDER BY P.PRV_NOMBRE_COMERCIAL, S.PRS_SUBGRUPO, M.MAR_MARCA"));
  cdsDatos->SetUpdateTableName(S("PR_MARCAS"));
  ClaseFicha = TfrmFicha::Apertura<TfrmProveedor_Marca>();
  CampoDescripcion = S("MAR_MARCA");
  btnAlta->hide();
  btnEliminar->hide();
  mnuInsertar->setVisible(false);
  mnuEliminar->setVisible(false);

  auto* panel = new QWidget(this);
  panel->setObjectName(S("pnlFiltros"));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(4, 2, 4, 2);
  auto* exclusivos = new QButtonGroup(this);
  auto boton = [&](QToolButton*& b, const char* nombre, const char* texto) {
    b = new QToolButton(panel);
    b->setObjectName(S(nombre));
    b->setText(_(texto));
    b->setCheckable(true);
    b->setAutoRaise(true);
    exclusivos->addButton(b);
    l->addWidget(b);
    connect(b, &QToolButton::toggled, this, [this](bool on) {
      // In an exclusive group one click toggles two buttons, the old one off and the new one on.
      // Acting only on the second gives one reload per click.
      if (on) EjecutarProtegido([this] { GrupoPulsado(); });
    });
  };
  boton(btnMonturas, "btnMonturas", "Monturas");
  boton(btnCristales, "btnCristales", "Cristales");
  boton(btnLentillas, "btnLentillas", "Lentillas");
  boton(btnAudifonos, "btnAudifonos", "Audífonos");
  boton(btnOtros, "btnOtros", "Otros");
  {
    // Unblocked, this first check would run GrupoPulsado, which uses combos and an edit that are
    // not created yet.
    const QSignalBlocker b(btnMonturas);
    btnMonturas->setChecked(true);
  }
  l->addSpacing(12);
  l->addWidget(new QLabel(_("Proveedor"), panel));
  cmbProveedor = new QComboBox(panel);
  cmbProveedor->setObjectName(S("cmbProveedor"));
  l->addWidget(cmbProveedor, 1);
  l->addWidget(new QLabel(_("Categoría"), panel));
  cmbCategoria = new QComboBox(panel);
  cmbCategoria->setObjectName(S("cmbCategoria"));
  l->addWidget(cmbCategoria, 1);
  l->addWidget(new QLabel(_("Marca"), panel));
  txtMarca = new QLineEdit(panel);
  txtMarca->setObjectName(S("txtMarca"));
  l->addWidget(txtMarca, 1);
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel);

  for (QComboBox* c : {cmbProveedor, cmbCategoria})
    connect(c, &QComboBox::currentIndexChanged, this, [this] {
      // Clearing a combo and adding its first entry both move the current index, so without the
      // flag one refill would read the rows several times.
      if (!llenando_) EjecutarProtegido([this] { Recargar(); });
    });
  // Leaving the edit (or Enter in it) reads again, not every key.
  connect(txtMarca, &QLineEdit::editingFinished, this, [this] {
    // Enter and the later loss of focus both end the edit; the comparison stops the second from
    // reading the same rows again.
    if (txtMarca->text().trimmed() != textoLeido_) EjecutarProtegido([this] { Recargar(); });
  });
  LlenarCombos();
}

// The array position plus one is the group: btnLentillas at position 2 gives 3. When none of the
// four is pressed the answer is 5.
int TfrmProveedor_Marca_Gestion::Grupo() const {
  const QToolButton* botones[] = {btnMonturas, btnCristales, btnLentillas, btnAudifonos};
  for (int i = 0; i < 4; ++i)
    if (botones[i]->isChecked()) return i + 1;
  return 5;
}

void TfrmProveedor_Marca_Gestion::LlenarCombos() {
  // Restores the flag on every exit, the throws below included; otherwise a failed query would
  // leave the combos dead.
  QScopedValueRollback<bool> ll(llenando_, true);
  const int grupo = Grupo();
  cmbProveedor->clear();
  cmbCategoria->clear();
  // The invalid variant stored here reaches Recargar as the parameter value, and so means no
  // filter.
  cmbProveedor->addItem(_("(Todos)"), QVariant());
  cmbCategoria->addItem(_("(Todos)"), QVariant());
  if (!dmData) return;
  QSqlQuery q(dmData->Cn());
  // The column name comes from the fixed list above, never from input.
  if (!q.exec(QStringLiteral("SELECT ID, PRV_NOMBRE_COMERCIAL FROM PR_PROVEEDORES WHERE COALESCE(PRV_OCULTO, 0) = 0 "
                             "AND COALESCE(%1, 0) > 0 ORDER BY PRV_NOMBRE_COMERCIAL")
                  .arg(S(ColumnaGrupoProveedor(grupo)))))
    throw EDatabaseError(MensajeServidor(q.lastError()));
  while (q.next()) cmbProveedor->addItem(q.value(1).toString(), q.value(0).toLongLong());
  // Releases the first result before the same query object is prepared again.
  q.finish();
  if (!q.prepare(S("SELECT ID, PRS_SUBGRUPO FROM PR_SUBGRUPOS WHERE COALESCE(PRS_OCULTO, 0) = 0 AND PRS_PRG_ID = :G "
                   "ORDER BY PRS_SUBGRUPO")))
    throw EDatabaseError(MensajeServidor(q.lastError()));
  q.bindValue(S(":G"), grupo);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  while (q.next()) cmbCategoria->addItem(q.value(1).toString(), q.value(0).toLongLong());
}

void TfrmProveedor_Marca_Gestion::FormCreate() {
  // The flag is already true from construction, so a SeleccionarGrupo call made before this point
  // only sets parameters and does not open the rows.
  creando_ = true;
  Recargar();  // sets the parameters; the base opens the rows
  creando_ = false;
  TfrmGestion::FormCreate();
}

void TfrmProveedor_Marca_Gestion::Recargar() {
  const QString texto = txtMarca->text().trimmed();
  cdsDatos->ParamByName(S("GRUPO")).SetValue(Grupo());
  cdsDatos->ParamByName(S("PRV")).SetValue(cmbProveedor->currentData());
  cdsDatos->ParamByName(S("PRS")).SetValue(cmbCategoria->currentData());
  cdsDatos->ParamByName(S("TEXTO")).SetValue(texto.isEmpty() ? QVariant() : QVariant(texto));
  // Noted before the early return, so the name edit is also compared correctly with the first
  // reading, which the base makes.
  textoLeido_ = texto;
  if (creando_) return;
  {
    TRelojEspera reloj;
    if (cdsDatos->Active()) cdsDatos->Close();
    cdsDatos->Open();
  }
  ComprasPartes::Columnas(cdsDatos,
                          {{"MAR_MARCA", "Marca"}, {"PRV_NOMBRE_COMERCIAL", "Proveedor"}, {"PRS_SUBGRUPO", "Categoría"}});
  if (gridResultats->DataSet() != cdsDatos) gridResultats->SetDataSet(cdsDatos);
  AplicarFiltros();
}

// The order matters: reloading first would filter the new group by the supplier and category
// chosen in the old one. The typed name is kept.
void TfrmProveedor_Marca_Gestion::GrupoPulsado() {
  LlenarCombos();
  Recargar();
}

void TfrmProveedor_Marca_Gestion::SeleccionarGrupo(int grupo) {
  QToolButton* botones[] = {btnMonturas, btnCristales, btnLentillas, btnAudifonos, btnOtros};
  // A number out of range falls back to the last button: 9 becomes 5, position 4.
  QToolButton* b = botones[(grupo >= 1 && grupo <= 5 ? grupo : 5) - 1];
  // Checking a button that is already checked emits no toggle, so the reload is called directly.
  // On this path an exception reaches the caller instead of EjecutarProtegido.
  if (b->isChecked())
    GrupoPulsado();
  else
    b->setChecked(true);  // its toggle reloads
}
