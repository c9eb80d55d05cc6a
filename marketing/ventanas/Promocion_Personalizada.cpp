/*
 * Edits and lists promotions whose discount is either fixed, as an amount or a percentage, or a
 * percentage of the last sale. The card stores no separate kind: it reads it from the discount
 * fields that hold a value, and ticking one kind empties the fields of the other. Loading a record
 * goes through RefrescarRelacionats and must leave the data alone, while a click goes through
 * TipoCambiado and may start an edit; both end in ConfigurarTipo. The list works out the kind in
 * its query and filters on it with two buttons that exclude each other.
 */
#include "marketing/ventanas/Promocion_Personalizada.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/WzControles.h"

namespace {
const QString kImporte = QStringLiteral("PRM_PER_IMPORTE_FIJO");
const QString kPorcentajeFijo = QStringLiteral("PRM_PER_PORCENTAJE_FIJO");
const QString kPorcentajeVenta = QStringLiteral("PRM_PER_PORCENTAJE_VENTA");

// The sample voucher shown on the card: what a customer's voucher looks like.
QPixmap EjemploVale() {
  // A QPixmap needs the running GUI application, so the picture is drawn when a card is built and
  // not kept as a static constant.
  QPixmap p(260, 130);
  p.fill(Qt::white);
  QPainter g(&p);
  g.setPen(QPen(Qt::darkGray, 2));
  // The frame is inset by 2 on each side (260 - 4 = 256, 130 - 4 = 126), so the 2-pixel pen is not
  // cut off at the edge.
  g.drawRoundedRect(QRectF(2, 2, 256, 126), 8, 8);
  QFont f = g.font();
  f.setBold(true);
  f.setPointSize(11);
  g.setFont(f);
  g.setPen(Qt::black);
  g.drawText(QRect(10, 8, 240, 22), Qt::AlignCenter, _("Personalizadas (Carnets)"));
  f.setBold(false);
  f.setPointSize(9);
  g.setFont(f);
  g.drawText(QRect(10, 36, 240, 18), Qt::AlignLeft, _("Cliente: Nombre Apellido1 Apellido2"));
  f.setBold(true);
  f.setPointSize(16);
  g.setFont(f);
  g.drawText(QRect(10, 56, 240, 34), Qt::AlignCenter, _("DTO. -20 %"));
  f.setBold(false);
  f.setPointSize(8);
  g.setFont(f);
  g.drawText(QRect(10, 100, 240, 18), Qt::AlignLeft, _("Promoción válida hasta: dd/mm/aaaa"));
  return p;
}

// A null field passes this test and the next one: a discount left empty is not an error.
bool Negativo(TField* f) { return !f->IsNull() && f->AsMoney() < Money(); }
bool MasDeCien(TField* f) { return !f->IsNull() && f->AsMoney() > Money::FromLargeInt(100); }
}  // namespace

// ---- card -----------------------------------------------------------------------------------------

TfrmPromocion_Personalizada::TfrmPromocion_Personalizada(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Promoción Personalizada"));
  setObjectName(QStringLiteral("frmPromocion_Personalizada"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_PROMOCIONES WHERE PRM_ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_PROMOCIONES_AutoInc");
  TablaHistorico = 56;

  auto* capas = new QHBoxLayout(Cuerpo());
  auto* izquierda = new QVBoxLayout;
  capas->addLayout(izquierda, 1);

  auto* datos = new QFormLayout;
  txtConcepto = CrearControl<TWzEditAvancat>(Cuerpo(), "txtConcepto", dsDatos, QStringLiteral("PRM_CONCEPTO"));
  txtDesde = CrearControl<TWzDataAvancat>(Cuerpo(), "txtDesde", dsDatos, QStringLiteral("PRM_FECHA_DESDE"));
  txtHasta = CrearControl<TWzDataAvancat>(Cuerpo(), "txtHasta", dsDatos, QStringLiteral("PRM_FECHA_HASTA"));
  txtDescripcion = CrearControl<TWzMemoAvancat>(Cuerpo(), "txtDescripcion", dsDatos, QStringLiteral("PRM_DESCRIPCION"));
  txtDescripcion->setToolTip(_("Descripción"));
  txtDescripcion->setPlaceholderText(_("Descripción"));
  txtValidez = CrearControl<TWzEditAvancat>(Cuerpo(), "txtValidez", dsDatos, QStringLiteral("PRM_VALIDEZ"));
  chkUnSoloUso = TWzCheckAvancat::Crear(Cuerpo(), "chkUnSoloUso", _("Promoción valida para un único uso"), dsDatos,
                                        QStringLiteral("PRM_PER_UN_SOLO_USO"));
  datos->addRow(_("Concepto"), txtConcepto);
  auto* fechas = new QHBoxLayout;
  fechas->addWidget(txtDesde);
  fechas->addWidget(new QLabel(_("Final"), Cuerpo()));
  fechas->addWidget(txtHasta);
  datos->addRow(_("Fecha Inicio"), fechas);
  datos->addRow(txtDescripcion);
  auto* validez = new QHBoxLayout;
  validez->addWidget(txtValidez);
  validez->addWidget(new QLabel(_("meses"), Cuerpo()));
  validez->addStretch();
  datos->addRow(_("Periodo de validez"), validez);
  datos->addRow(chkUnSoloUso);
  izquierda->addLayout(datos);

  auto importe = [this](const char* nombre, const QString& campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, campo);
  };
  auto* grpFijo = new QGroupBox(Cuerpo());
  auto* fijo = new QFormLayout(grpFijo);
  chkFijo = new QCheckBox(_("Promoción Fija"), grpFijo);
  chkFijo->setObjectName(QStringLiteral("chkFijo"));
  txtFijoImporte = importe("txtFijoImporte", kImporte);
  txtFijoPorcentaje = importe("txtFijoPorcentaje", kPorcentajeFijo);
  fijo->addRow(chkFijo);
  auto conUnidad = [this](QWidget* w, const char* unidad) {
    auto* l = new QHBoxLayout;
    l->addWidget(w);
    // The unit is read as UTF-8 because the euro sign takes several bytes there; Latin-1 would
    // show it as separate characters.
    l->addWidget(new QLabel(QString::fromUtf8(unidad), Cuerpo()));
    return l;
  };
  fijo->addRow(_("Importe Descuento"), conUnidad(txtFijoImporte, "€"));
  fijo->addRow(_("Porcentaje de Descuento"), conUnidad(txtFijoPorcentaje, "%"));
  izquierda->addWidget(grpFijo);

  auto* grpVenta = new QGroupBox(Cuerpo());
  auto* venta = new QFormLayout(grpVenta);
  chkVenta = new QCheckBox(_("Promoción según Ventas"), grpVenta);
  chkVenta->setObjectName(QStringLiteral("chkVenta"));
  txtVentas = importe("txtVentas", kPorcentajeVenta);
  venta->addRow(chkVenta);
  venta->addRow(_("Porcentaje de Descuento"), conUnidad(txtVentas, "%"));
  venta->addRow(new QLabel(_("(*) El porcentaje se aplica sobre el importe de la última venta."), grpVenta));
  izquierda->addWidget(grpVenta);
  izquierda->addStretch();

  imgEjemplo = new QLabel(Cuerpo());
  imgEjemplo->setObjectName(QStringLiteral("imgEjemplo"));
  imgEjemplo->setPixmap(EjemploVale());
  imgEjemplo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  capas->addWidget(imgEjemplo);

  // No kind is chosen yet, so the three discount fields start disabled; ConfigurarTipo opens the
  // ones that belong to the ticked box.
  for (QWidget* w : {static_cast<QWidget*>(txtFijoImporte), static_cast<QWidget*>(txtFijoPorcentaje),
                     static_cast<QWidget*>(txtVentas)})
    w->setEnabled(false);
  // The toggled signal also fires when code changes a box, not only on a click. That is why the
  // methods below block signals before they set one.
  connect(chkFijo, &QCheckBox::toggled, this, [this] { EjecutarProtegido([this] { TipoCambiado(chkFijo); }); });
  connect(chkVenta, &QCheckBox::toggled, this, [this] { EjecutarProtegido([this] { TipoCambiado(chkVenta); }); });
}

void TfrmPromocion_Personalizada::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // A new promotion starts as single use; the user can untick it before saving.
  cdsDatos->FieldByName(QStringLiteral("PRM_PER_UN_SOLO_USO"))->SetValue(1);
  // Filled only when still empty, so a shop set earlier in the insert is kept.
  if (cdsDatos->FieldByName(QStringLiteral("PRM_EMP_ID"))->IsNull())
    cdsDatos->FieldByName(QStringLiteral("PRM_EMP_ID"))->SetValue(IdOptica);
}

void TfrmPromocion_Personalizada::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  TField* importe = cdsDatos->FieldByName(kImporte);
  TField* porcentaje = cdsDatos->FieldByName(kPorcentajeFijo);
  TField* venta = cdsDatos->FieldByName(kPorcentajeVenta);
  // The boxes follow the stored values: a fixed amount of 10 with the other two fields null ticks
  // chkFijo alone, and a new record without discounts ticks neither.
  const bool fija = (!importe->IsNull() && importe->AsMoney() > Money()) ||
                    (!porcentaje->IsNull() && porcentaje->AsMoney().Round(0) > Money());
  const bool segunVentas = !venta->IsNull() && venta->AsMoney() > Money();
  {
    // Without the blockers, setting a box would run TipoCambiado, which empties fields and starts
    // an edit just because a record was shown.
    const QSignalBlocker b1(chkFijo), b2(chkVenta);
    chkFijo->setChecked(fija);
    chkVenta->setChecked(segunVentas);
  }
  // False here: the enabled fields are matched to the boxes and no value is cleared.
  ConfigurarTipo(false);
}

void TfrmPromocion_Personalizada::TipoCambiado(QCheckBox* marcado) {
  // The two boxes act as a choice of one or none, so the other box is cleared whichever way this
  // one changed.
  QCheckBox* otro = marcado == chkFijo ? chkVenta : chkFijo;
  {
    // If the signal went out, ticking chkFijo while chkVenta is on would call this method again
    // for chkVenta, and that call would untick chkFijo: the click would undo itself.
    const QSignalBlocker b(otro);
    otro->setChecked(false);
  }
  // Comes after the boxes are settled, since ConfigurarTipo reads the state of both.
  ConfigurarTipo(true);
}

void TfrmPromocion_Personalizada::ConfigurarTipo(bool limpiar) {
  // Everything is disabled first and then opened by kind, so with no box ticked or no open record
  // the three fields stay closed.
  txtFijoImporte->setEnabled(false);
  txtFijoPorcentaje->setEnabled(false);
  txtVentas->setEnabled(false);
  if (!cdsDatos->Active()) return;
  // Empties a field to null, not to zero, because the list's query takes a discount that is not
  // null as a sign of the kind: a 0 left behind would still show the promotion under it.
  auto vaciar = [this](const QString& campo) {
    TField* f = cdsDatos->FieldByName(campo);
    if (f->IsNull()) return;
    // Clearing needs the record in edit mode. The null test above comes first, so a field that is
    // already empty does not mark the record as changed.
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    f->Clear();
  };
  if (chkFijo->isChecked()) {
    txtFijoImporte->setEnabled(true);
    txtFijoPorcentaje->setEnabled(true);
    // Example: a promotion with 15 in PRM_PER_PORCENTAJE_VENTA is switched to fixed. The 15 is
    // removed here, and the user then enters the amount or the percentage.
    if (limpiar) vaciar(kPorcentajeVenta);
  }
  if (chkVenta->isChecked()) {
    txtVentas->setEnabled(true);
    if (limpiar) {
      vaciar(kImporte);
      vaciar(kPorcentajeFijo);
    }
  }
}

bool TfrmPromocion_Personalizada::Validar() {
  // The base checks go first. After them the first rule that fails is told, its field gets the
  // focus and the rest are not looked at.
  if (!TfrmFicha::Validar()) return false;
  // A negative amount would make a voucher that charges; a percentage above 100 one worth more
  // than the sale.
  TField* importe = cdsDatos->FieldByName(kImporte);
  if (Negativo(importe)) {
    MostrarAviso(_("El importe del descuento no puede ser negativo"));
    txtFijoImporte->setFocus();
    return false;
  }
  // Both percentages share one rule with its limits included: 0 and 100 pass, 100.5 and -1 do not.
  // The fixed amount has no upper limit here.
  for (const auto& [campo, control] : {std::pair{kPorcentajeFijo, txtFijoPorcentaje}, std::pair{kPorcentajeVenta, txtVentas}}) {
    TField* f = cdsDatos->FieldByName(campo);
    if (Negativo(f) || MasDeCien(f)) {
      MostrarAviso(_("El porcentaje de descuento debe estar entre 0 y 100"));
      control->setFocus();
      return false;
    }
  }
  TField* validez = cdsDatos->FieldByName(QStringLiteral("PRM_VALIDEZ"));
  // Null and 0 months are both accepted.
  if (!validez->IsNull() && validez->AsInteger() < 0) {
    MostrarAviso(_("El periodo de validez no puede ser negativo"));
    txtValidez->setFocus();
    return false;
  }
  return true;
}

bool TfrmPromocion_Personalizada::GrabarDatos() {
  if (!TfrmFicha::GrabarDatos()) return false;
  // Runs only after a successful save. The shared configuration table is left alone while it has
  // changes of its own pending, and the result stays true in that case, as the promotion is
  // already stored.
  if (dmData && dmData->tbConfig && dmData->tbConfig->Active() && dmData->tbConfig->ChangeCount() == 0)
    EjecutarProtegido([] { dmData->tbConfig->Refresh(); });
  return true;
}

// ---- list -----------------------------------------------------------------------------------------

TfrmPromocion_Personalizada_Gestion::TfrmPromocion_Personalizada_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Promociones Personalizadas"));
  setObjectName(QStringLiteral("frmPromocion_Personalizada_Gestion"));
  // The two CASE columns turn the nullable discounts into 0 or 1, for the check columns and the
  // filter buttons. A row with both kinds filled gets 1 in both. There is no condition on the
  // shop, so the promotions of every shop are read.
  cdsDatos->SetCommandText(QStringLiteral(
      "SELECT PRM_ID, PRM_CONCEPTO, PRM_FECHA_DESDE, PRM_FECHA_HASTA, PRM_PER_UN_SOLO_USO, PRM_VALIDEZ, "
      "CASE WHEN PRM_PER_IMPORTE_FIJO IS NOT NULL OR PRM_PER_PORCENTAJE_FIJO IS NOT NULL THEN 1 ELSE 0 END "
      "AS PROMOCION_FIJA, PRM_PER_IMPORTE_FIJO, PRM_PER_PORCENTAJE_FIJO, "
      "CASE WHEN PRM_PER_PORCENTAJE_VENTA IS NOT NULL THEN 1 ELSE 0 END AS PROMOCION_VENTA, PRM_PER_PORCENTAJE_VENTA "
      "FROM AX_PROMOCIONES"));
  cdsDatos->SetIndexFieldNames(QStringLiteral("PRM_CONCEPTO"));
  ClaseFicha = TfrmFicha::Apertura<TfrmPromocion_Personalizada>();
  CampoDescripcion = QStringLiteral("PRM_CONCEPTO");
  TablaHistorico = 56;

  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("pnlTipos"));
  auto* l = new QHBoxLayout(panel);
  l->setContentsMargins(4, 2, 4, 2);
  // The button is passed by reference, so the member is set before the button can send a signal;
  // FiltroCambiado compares against those members.
  auto boton = [&](QToolButton*& b, const char* nombre, const char* texto) {
    b = new QToolButton(panel);
    b->setObjectName(QString::fromLatin1(nombre));
    b->setText(_(texto));
    b->setCheckable(true);
    l->addWidget(b);
    // A copy of the pointer for the handler, which lives on after this call and its parameter have
    // ended.
    QToolButton* este = b;
    connect(b, &QToolButton::toggled, this, [this, este] { FiltroCambiado(este); });
  };
  boton(btnFijas, "btnFijas", "Fijas");
  boton(btnVentas, "btnVentas", "Según Ventas");
  l->addStretch();
  // Relies on the base class having built a QVBoxLayout: the cast is not checked at run time.
  // Index 1 puts the panel just below the first item.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, panel);
}

void TfrmPromocion_Personalizada_Gestion::FormCreate() {
  // Opened before anything else because the captions are set on the fields of the result.
  cdsDatos->Open();
  auto etiqueta = [this](const char* campo, const char* texto) {
    cdsDatos->FieldByName(QString::fromLatin1(campo))->SetDisplayLabel(_(texto));
  };
  cdsDatos->FieldByName(QStringLiteral("PRM_ID"))->SetVisible(false);
  // The grid has no bands over its captions: each caption names its kind.
  etiqueta("PRM_CONCEPTO", "Concepto");
  etiqueta("PRM_FECHA_DESDE", "Desde");
  etiqueta("PRM_FECHA_HASTA", "Hasta");
  etiqueta("PRM_PER_UN_SOLO_USO", "Único Uso");
  etiqueta("PRM_VALIDEZ", "Validez");
  etiqueta("PROMOCION_FIJA", "Promociones Fijas");
  etiqueta("PRM_PER_IMPORTE_FIJO", "Importe");
  etiqueta("PRM_PER_PORCENTAJE_FIJO", "Porcentaje");
  etiqueta("PROMOCION_VENTA", "Promociones Según Venta");
  etiqueta("PRM_PER_PORCENTAJE_VENTA", "Porcentaje Venta");
  TfrmGestion::FormCreate();
  // PROMOCION_FIJA and PROMOCION_VENTA are the names given in the query, so a rename there must be
  // repeated here, in the captions and in the filters.
  for (const char* c : {"PRM_PER_UN_SOLO_USO", "PROMOCION_FIJA", "PROMOCION_VENTA"})
    gridResultats->SetCasilla(QString::fromLatin1(c));
  // Promotions serve every shop: the sales documents and mailings offer all of them.
  Panel1->hide();
  cmbOptica->hide();
}

void TfrmPromocion_Personalizada_Gestion::FiltroCambiado(QToolButton* pulsado) {
  // The buttons allow one filter or none: pressing one releases the other, and releasing the
  // pressed one lists all promotions again.
  QToolButton* otro = pulsado == btnFijas ? btnVentas : btnFijas;
  if (pulsado->isChecked()) {
    // Keeps the release of the other button from running this method a second time and applying
    // the filters twice.
    const QSignalBlocker b(otro);
    otro->setChecked(false);
  }
  // Rebuilt from the buttons each time, so no old condition stays behind. With btnVentas pressed
  // the list holds just PROMOCION_VENTA = 1.
  FiltrosExtra.clear();
  if (btnFijas->isChecked()) FiltrosExtra << QStringLiteral("PROMOCION_FIJA = 1");
  if (btnVentas->isChecked()) FiltrosExtra << QStringLiteral("PROMOCION_VENTA = 1");
  AplicarFiltros();
}
