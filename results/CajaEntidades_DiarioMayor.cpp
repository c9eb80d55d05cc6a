/*
 * Monthly ledger window filtered by month, year, account, payment form and shop. The constructor
 * adds two combos to the base's filter row; FormCreate fills the combos, picks the starting values
 * and loads once, and from then on each choice by the user runs RefrescarDades again. That method
 * turns combo positions and keys into the values for AbrirDiario, and btnDiarioClick hands the
 * same keys to the day view.
 */
#include "results/CajaEntidades_DiarioMayor.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "results/CajaEntidades_Diario.h"

namespace {
// A cached list into a combo: first `textoVacio` (no key), then each row.
void LlenarCombo(QComboBox* combo, TClientDataSet* origen, const QString& filtro, const char* clave, const char* texto,
                 const QString& textoVacio) {
  combo->clear();
  combo->addItem(textoVacio, QVariant());
  // Without an open source the combo keeps just its first entry, so selecting position 0 still
  // works.
  if (!origen || !origen->Active()) return;
  // The filter goes on a clone, so the shared list keeps its own filter and cursor.
  TClientDataSet clon;
  clon.CloneCursor(origen);
  if (!filtro.isEmpty()) {
    clon.SetFilter(filtro);
    clon.SetFiltered(true);
  }
  const int k = clon.FieldByName(QString::fromLatin1(clave))->Index();
  const int t = clon.FieldByName(QString::fromLatin1(texto))->Index();
  for (int r = 0; r < clon.RecordCount(); ++r) combo->addItem(clon.ValueAt(r, t).toString(), clon.ValueAt(r, k));
}
}  // namespace

TfrmCajaEntidades_DiarioMayor::TfrmCajaEntidades_DiarioMayor(QWidget* owner) : TfrmDiarioMayorBase(owner) {
  setWindowTitle(_("Diario Mayor de Movimientos"));
  cmbFormaPago = new QComboBox(Filtros());
  cmbFormaPago->setObjectName(QStringLiteral("cmbFormaPago"));
  cmbEmpresa = new QComboBox(Filtros());
  cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
  auto* f = static_cast<QHBoxLayout*>(Filtros()->layout());
  // The position is worked out again for each widget, so the four keep their written order ahead
  // of the row's last two items: with 6 items the label goes in at 4, then with 7 the combo at 5.
  f->insertWidget(f->count() - 2, new QLabel(_("Forma de Pago"), Filtros()));
  f->insertWidget(f->count() - 2, cmbFormaPago);
  f->insertWidget(f->count() - 2, new QLabel(_("Óptica"), Filtros()));
  f->insertWidget(f->count() - 2, cmbEmpresa);
}

void TfrmCajaEntidades_DiarioMayor::FormCreate() {
  TfrmDiarioMayorBase::FormCreate();
  const QDate hoy = QDate::currentDate();
  cmbMes->addItem(_("(Todos)"));
  cmbMes->addItems({_("Enero"), _("Febrero"), _("Marzo"), _("Abril"), _("Mayo"), _("Junio"), _("Julio"), _("Agosto"),
                    _("Septiembre"), _("Octubre"), _("Noviembre"), _("Diciembre")});
  cmbMes->setCurrentIndex(hoy.month());
  cmbAno->addItem(_("(Todos)"));
  // Years run downwards from 2100 at position 1, so position = 2101 - year: 2024 sits at 77 and
  // reads "2.024". RefrescarDades undoes the same sum, so the two must change together.
  for (int a = 2100; a >= 1900; --a)
    cmbAno->addItem(QStringLiteral("%1.%2").arg(a / 1000).arg(a % 1000, 3, 10, QLatin1Char('0')));
  cmbAno->setCurrentIndex(2101 - hoy.year());
  LlenarComboCuentas(cmbCuentas, QStringLiteral("CUE_OCULTO = 0 and (CUE_CAJA = 0 or CUE_EMP_ID = %1)").arg(IdOptica),
                     _("(Todas)"));
  cmbCuentas->setCurrentIndex(0);
  LlenarCombo(cmbFormaPago, dmData ? dmData->Lookup(QStringLiteral("cdsFormasPago")) : nullptr, QString(), "ID", "FPA_FORMA_PAGO", _("(Todas)"));
  cmbFormaPago->setCurrentIndex(0);
  LlenarCombo(cmbEmpresa, dmData ? dmData->cdsEmpresas : nullptr, QString(), "ID", "EMP_NOMBRE_COMERCIAL",
              _("(Todas)"));
  cmbEmpresa->setCurrentIndex(std::max(0, cmbEmpresa->findData(IdOptica)));
  cmbEmpresa->setEnabled(NivelSeguridad == 5);
  RefrescarDades();
  // The activated signal comes from the user's choices alone, so setting an index in code does not
  // launch a query.
  for (QComboBox* c : {cmbMes, cmbAno, cmbCuentas, cmbFormaPago, cmbEmpresa})
    connect(c, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { RefrescarDades(); }); });
}

void TfrmCajaEntidades_DiarioMayor::RefrescarDades() {
  // Position 0, or no selection at all, becomes a null value instead of a month or year number.
  const QVariant mes = cmbMes->currentIndex() <= 0 ? QVariant() : QVariant(cmbMes->currentIndex());
  const QVariant ano = cmbAno->currentIndex() <= 0 ? QVariant() : QVariant(2101 - cmbAno->currentIndex());
  AbrirDiario(mes, ano, ClaveCombo(cmbCuentas), ClaveCombo(cmbFormaPago), ClaveCombo(cmbEmpresa));
}

QString TfrmCajaEntidades_DiarioMayor::EmpresaInforme() const { return cmbEmpresa->currentText(); }

void TfrmCajaEntidades_DiarioMayor::btnDiarioClick() {
  const QDate dia = FechaActual();
  if (!dia.isValid()) return;
  // The callback keeps a plain pointer to this ledger, which must therefore still exist whenever
  // the day view calls it.
  TfrmCajaEntidades_Diario::CreateDiario(this, ClaveCombo(cmbCuentas), cmbCuentas->currentText(), ClaveCombo(cmbFormaPago),
                                         cmbFormaPago->currentText(), dia, ClaveCombo(cmbEmpresa),
                                         cmbEmpresa->currentText(), [this] { RefrescarDades(); });
}
