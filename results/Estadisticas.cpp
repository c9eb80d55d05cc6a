/*
 * Builds the sales statistics windows: a filter row, a grid, a chart and a printed report, all fed
 * by one dataset, cdsEstadistica. The base class owns those shared parts, the drawing and the
 * printing, while the derived windows supply the query, the columns and the report variables. A
 * refresh closes the dataset, sets the parameters, reopens it, lays out the grid and redraws the
 * chart, in that order. Calculated fields are declared in the constructors, before the first
 * opening. The flag suspendido_ holds back refreshes while code, not the user, changes the
 * filters.
 */
#include "results/Estadisticas.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSqlDatabase>
#include <QToolButton>
#include <QValueAxis>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/core/Estadisticas_Calculos.h"
#include "results/core/Estadisticas_Consultas.h"

using namespace Estadisticas;

// Takes the date from the HoyInformes hook when one is installed and from the system clock
// otherwise. The windows take their default periods from here, so a hook moves them all together.
QDate HoyEstadisticas() {
  return Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate();
}

namespace {
const QString kConexion = QString::fromLatin1(TdmData::NombreConexion);

QString S(const char* t) { return QString::fromLatin1(t); }

// Reads from the record the dataset is on, so it suits OnCalcFields handlers and First/Next loops,
// not reads by row number.
Money M(TClientDataSet& ds, const char* campo) { return ds.FieldByName(S(campo))->AsMoney(); }

const QString kImporte = QStringLiteral(",0.00");

// The month, then each year's units, discounts, sales and profit of the CX_Estadistica grids,
// with `entre` between the two years; `dtos2` captions the second year's discounts.
std::vector<TColumnaVentas> ColumnasDosAnos(const QString& dtos2, std::initializer_list<TColumnaVentas> entre = {}) {
  // Field names are paired with captions and an optional number format; an empty format leaves the
  // field's own display format in place.
  std::vector<TColumnaVentas> c{{"MES_DESCRIPCION", _("Mes"), {}},
                                {"UNIDADES_1", _("Uds."), {}},
                                {"DTO_PVP_1", _("Dtos."), kImporte},
                                {"PVP_1", _("Ventas"), kImporte},
                                {"Beneficio_1", _("Beneficios"), kImporte}};
  // Appended before the second year's block, which is what puts these columns between the two
  // years.
  c.insert(c.end(), entre);
  c.insert(c.end(), {{"UNIDADES_2", _("Uds."), {}},
                     {"DTO_PVP_2", dtos2, kImporte},
                     {"PVP_2", _("Ventas"), kImporte},
                     {"Beneficio_2", _("Beneficios"), kImporte}});
  return c;
}

// The calculated fields of the CX_Estadistica grids.
void CamposEstadistica(TClientDataSet* ds, bool diferencias) {
  for (const char* c : {"Beneficio_1", "Beneficio_2"}) ds->AddCalcField(S(c), TFieldType::ftMoney);
  // Whole-number copies of sales and profit, which DibujarGraficoAnos plots in place of the money
  // fields.
  for (const char* c : {"PVP_1_Enter", "PVP_2_Enter", "Beneficios_1_Enter", "Beneficios_2_Enter"})
    ds->AddCalcField(S(c), TFieldType::ftLargeint);
  if (diferencias)
    for (const char* c : {"Diferencia", "DiferenciaPorcentaje"}) ds->AddCalcField(S(c), TFieldType::ftLargeint);
  // The flag is captured by value because the handler stays in the dataset long after this
  // function has returned.
  ds->OnCalcFields = [diferencias](TClientDataSet& d) {
    const Money pvp1 = M(d, "PVP_1"), pvp2 = M(d, "PVP_2");
    // The profits are kept in locals because they are needed twice: as money for the grid and,
    // through Entero, as the chart's whole numbers.
    const Money b1 = Beneficio(pvp1, M(d, "PVO_1"), M(d, "DTO_PVO_1"));
    const Money b2 = Beneficio(pvp2, M(d, "PVO_2"), M(d, "DTO_PVO_2"));
    d.FieldByName(S("Beneficio_1"))->SetAsMoney(b1);
    d.FieldByName(S("Beneficio_2"))->SetAsMoney(b2);
    d.FieldByName(S("PVP_1_Enter"))->SetValue(Entero(pvp1));
    d.FieldByName(S("PVP_2_Enter"))->SetValue(Entero(pvp2));
    d.FieldByName(S("Beneficios_1_Enter"))->SetValue(Entero(b1));
    d.FieldByName(S("Beneficios_2_Enter"))->SetValue(Entero(b2));
    // These two fields were added only under the same flag, so a dataset built without it must not
    // look them up.
    if (diferencias) {
      d.FieldByName(S("Diferencia"))->SetValue(Diferencia(pvp1, pvp2));
      d.FieldByName(S("DiferenciaPorcentaje"))->SetValue(DiferenciaPorcentaje(pvp1, pvp2));
    }
  };
}

// The parameters are positional in the call but are filled by name, so ParametrosEstadistica must
// use exactly these names. Changing the order here changes which argument of the database routine
// receives them.
QString SqlEstadistica() {
  return QStringLiteral(
      "select * from \"CX_Estadistica\"(:PERIODO_1_DESDE, :PERIODO_1_HASTA, :PERIODO_2_DESDE, :PERIODO_2_HASTA, "
      ":EMP_ID, :EPL_ID, :PRG_ID, :PRS_ID, :PRV_ID, :MAR_ID, :PRD_ID)");
}

// Fills every parameter of SqlEstadistica, so nothing is left over from an earlier run. Filters
// that the caller omits default to an invalid variant and are sent as null, the same as a combo
// left on its first entry.
void ParametrosEstadistica(TClientDataSet* ds, QDate d1, QDate h1, QDate d2, QDate h2, const QVariant& optica,
                           const QVariant& empleado = {}, const QVariant& grupo = {}, const QVariant& subgrupo = {},
                           const QVariant& proveedor = {}, const QVariant& marca = {}, const QVariant& producto = {}) {
  ds->ParamByName(S("PERIODO_1_DESDE")).SetValue(d1);
  ds->ParamByName(S("PERIODO_1_HASTA")).SetValue(h1);
  ds->ParamByName(S("PERIODO_2_DESDE")).SetValue(d2);
  ds->ParamByName(S("PERIODO_2_HASTA")).SetValue(h2);
  // The null carries an integer type, so an absent key is bound with the same type as a real one
  // instead of as an untyped value.
  const QVariant nulo(QMetaType::fromType<qlonglong>());
  auto clave = [&](const QVariant& v) { return v.isNull() || !v.isValid() ? nulo : QVariant(v.toLongLong()); };
  ds->ParamByName(S("EMP_ID")).SetValue(clave(optica));
  ds->ParamByName(S("EPL_ID")).SetValue(clave(empleado));
  ds->ParamByName(S("PRG_ID")).SetValue(clave(grupo));
  ds->ParamByName(S("PRS_ID")).SetValue(clave(subgrupo));
  ds->ParamByName(S("PRV_ID")).SetValue(clave(proveedor));
  ds->ParamByName(S("MAR_ID")).SetValue(clave(marca));
  ds->ParamByName(S("PRD_ID")).SetValue(clave(producto));
}

// The counterpart of the null key for the queries that take -1 as "all": the seller query and the
// sales and collections query. An invalid or null key becomes -1, and a key of 7 stays 7.
QVariant ClaveOTodas(const QVariant& v) { return v.isNull() || !v.isValid() ? QVariant(qlonglong(-1)) : QVariant(v.toLongLong()); }

// "(Todas)"/"(Todos)" and the rows of a list of the data module, by key and name.
QComboBox* ComboLista(QWidget* padre, const char* nombre, const QString& todos, TClientDataSet* lista, const char* campoNombre) {
  auto* c = new QComboBox(padre);
  c->setObjectName(S(nombre));
  // The "all" entry must stay first and without data, because Clave treats index 0 as no filter.
  c->addItem(todos, QVariant());
  // With no list, or a closed one, the combo still works and offers just the "all" entry.
  if (lista && lista->Active()) {
    // Column positions are looked up once, then the rows are read by number, so the loop does not
    // step through the shared list with First and Next.
    const int id = lista->FieldByName(S("ID"))->Index(), texto = lista->FieldByName(S(campoNombre))->Index();
    for (int r = 0; r < lista->RecordCount(); ++r) c->addItem(lista->ValueAt(r, texto).toString(), lista->ValueAt(r, id));
  }
  return c;
}
}  // namespace

// Tolerates a missing data module: the null list leaves the combo with its "(Todas)" entry alone.
QComboBox* ComboOpticasVentas(QWidget* padre) {
  return ComboLista(padre, "cmbOptica", _("(Todas)"), dmData ? dmData->cdsEmpresas_Activas : nullptr, "EMP_NOMBRE_COMERCIAL");
}

QComboBox* ComboEmpleadosVentas(QWidget* padre) {
  return ComboLista(padre, "cmbEmpleado", _("(Todos)"), dmData ? dmData->cdsEmpleados : nullptr, "EPL_NOMBRE_COMPLETO");
}

// Hides every field first and then shows the listed ones, so keys and helper fields stay out of
// the grid. It has to follow the opening of the dataset, since the query's own fields are looked
// up by name. The summed fields are given apart from the columns because not all columns are
// totalled.
void MostrarEnRejilla(TGridDatos* grid, TClientDataSet* ds, const std::vector<TColumnaVentas>& columnas,
                      std::initializer_list<const char*> sumas) {
  for (int i = 0; i < ds->FieldCount(); ++i) ds->Fields(i)->SetVisible(false);
  for (const auto& [campo, titulo, formato] : columnas) {
    TField* f = ds->FieldByName(S(campo));
    f->SetVisible(true);
    f->SetDisplayLabel(titulo);
    if (!formato.isEmpty()) f->SetDisplayFormat(formato);
  }
  // The grid receives the dataset once visibility, captions and formats are set, and the totals
  // are added after it, when the grid has fields to total.
  grid->SetDataSet(ds);
  for (const char* c : sumas) grid->AnadirResumen(S(c), TTipoResumen::Suma);
}

// --- shared ---------------------------------------------------------------------------------------

TfrmEstadisticaBase::TfrmEstadisticaBase(QWidget* owner) : TfrmFicha(owner) {
  btnImprimir->show();
  cdsEstadistica = new TClientDataSet(this);
  cdsEstadistica->setObjectName(S("cdsEstadistica"));
  cdsEstadistica->SetConnectionName(kConexion);
  gridEstadistica = new TGridDatos(Cuerpo());
  gridEstadistica->setObjectName(S("gridEstadistica"));
  chrtGrafic = new QChartView(new QChart, Cuerpo());
  chrtGrafic->setObjectName(S("chrtGrafic"));
  chrtGrafic->setRenderHint(QPainter::Antialiasing);
  // Animation is off so that a picture taken straight after drawing shows the finished series and
  // not an intermediate frame.
  chrtGrafic->chart()->setAnimationOptions(QChart::NoAnimation);
  chrtGrafic->setMinimumHeight(220);
}

// Starts on the user's own shop, or on the first entry when its id is not in the list. The combo
// can be changed only at security level 5. It also stores the combo in cmbOptica, which the
// refresh methods read.
QComboBox* TfrmEstadisticaBase::CrearComboOptica(QWidget* padre) {
  QComboBox* c = ComboOpticasVentas(padre);
  const int i = c->findData(QVariant(IdOptica));
  c->setCurrentIndex(i >= 0 ? i : 0);
  c->setEnabled(NivelSeguridad == 5);
  cmbOptica = c;
  return c;
}

QComboBox* TfrmEstadisticaBase::CrearComboAno(QWidget* padre, const QString& nombre) {
  auto* c = new QComboBox(padre);
  c->setObjectName(nombre);
  // The descending order is part of the contract with AnoDeIndice and IndiceDeAno, which translate
  // between position and year. With 2100 at index 0, the year 2024 sits at index 76 and 1900 at
  // 200; changing either limit or the direction here means changing those functions too.
  for (int a = 2100; a >= 1900; --a) c->addItem(TextoAno(a));
  return c;
}

QComboBox* TfrmEstadisticaBase::CrearComboEmpleado(QWidget* padre) { return ComboEmpleadosVentas(padre); }

// Returns the year combos through its reference arguments and sets cmbOptica on the way, so a
// caller can connect all three as soon as it returns. The layout comes back without a parent, and
// the caller must add it to its own.
QHBoxLayout* TfrmEstadisticaBase::CrearFiltrosAnos(QComboBox*& ano1, QComboBox*& ano2) {
  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(_("Óptica"), Cuerpo()));
  filtros->addWidget(CrearComboOptica(Cuerpo()), 1);
  filtros->addWidget(new QLabel(_("Primer Año"), Cuerpo()));
  ano1 = CrearComboAno(Cuerpo(), S("cmbAno1"));
  filtros->addWidget(ano1);
  filtros->addWidget(new QLabel(_("Segundo Año"), Cuerpo()));
  ano2 = CrearComboAno(Cuerpo(), S("cmbAno2"));
  filtros->addWidget(ano2);
  return filtros;
}

int TfrmEstadisticaBase::Ano(const QComboBox* c) { return AnoDeIndice(c->currentIndex()); }
void TfrmEstadisticaBase::ElegirAno(QComboBox* c, int ano) { c->setCurrentIndex(IndiceDeAno(ano)); }
// Index 0 is the "all" entry and -1 an empty selection; both give an invalid variant, which the
// parameter helpers turn into null or -1.
QVariant TfrmEstadisticaBase::Clave(const QComboBox* c) { return c->currentIndex() > 0 ? c->currentData() : QVariant(); }

// The flag is tested when the signal arrives, not when the connection is made, so one connection
// serves both user changes and silent ones. Using this as context ends the connection with the
// window.
void TfrmEstadisticaBase::AlCambiar(QComboBox* c, std::function<void()> refresco) {
  connect(c, &QComboBox::currentIndexChanged, this, [this, refresco] {
    if (!suspendido_) EjecutarProtegido(refresco);
  });
}

// Changes both years without a refresh in between, which would query a pair nobody asked for. The
// rollback restores the flag's earlier value even if an exception leaves the method. Callers that
// want data must refresh afterwards.
void TfrmEstadisticaBase::ElegirAnos(QComboBox* ano1, int primero, QComboBox* ano2, int segundo) {
  QScopedValueRollback<bool> suspender(suspendido_, true);
  ElegirAno(ano1, primero);
  ElegirAno(ano2, segundo);
}

void TfrmEstadisticaBase::DibujarGraficoAnos(const QComboBox* ano1, const QComboBox* ano2, bool barras) {
  const QString a1 = ano1->currentText(), a2 = ano2->currentText();
  // Fields and legends are matched by position: sales and profit of the first year, then the same
  // for the second. Reordering one list without the other would mislabel the series.
  DibujarGrafico(S("MES_NUMERO"), {S("PVP_1_Enter"), S("Beneficios_1_Enter"), S("PVP_2_Enter"), S("Beneficios_2_Enter")},
                 {_("Ventas") + ' ' + a1, _("Beneficios") + ' ' + a1, _("Ventas") + ' ' + a2, _("Beneficios") + ' ' + a2},
                 barras);
}

void TfrmEstadisticaBase::DibujarGrafico(const QString& campoX, const QStringList& campos, const QStringList& nombres,
                                         bool barras) {
  // A whole new chart is built each time, so series and axes of the previous query cannot linger.
  // If the dataset is closed the result is an empty chart, which still replaces the old one.
  auto* grafico = new QChart;
  grafico->setAnimationOptions(QChart::NoAnimation);
  if (cdsEstadistica->Active()) {
    // Looked up in both modes, so campoX must exist even for bars, although the bars themselves
    // are placed by row order and not by this value.
    const int x = cdsEstadistica->FieldByName(campoX)->Index();
    if (barras) {
      auto* serie = new QBarSeries;
      for (int k = 0; k < campos.size(); ++k) {
        auto* set = new QBarSet(nombres.value(k));
        const int c = cdsEstadistica->FieldByName(campos[k])->Index();
        for (int r = 0; r < cdsEstadistica->RecordCount(); ++r) *set << cdsEstadistica->ValueAt(r, c).toDouble();
        serie->append(set);
      }
      grafico->addSeries(serie);
    } else {
      for (int k = 0; k < campos.size(); ++k) {
        auto* serie = new QLineSeries;
        serie->setName(nombres.value(k));
        const int c = cdsEstadistica->FieldByName(campos[k])->Index();
        for (int r = 0; r < cdsEstadistica->RecordCount(); ++r) {
          const QVariant vx = cdsEstadistica->ValueAt(r, x);
          // A date is plotted as its day of the month, so 17 March lands at 17; other values are
          // used as numbers.
          const double fx = vx.typeId() == QMetaType::QDate ? vx.toDate().day() : vx.toDouble();
          serie->append(fx, VariantAMoneda(cdsEstadistica->ValueAt(r, c)).ToDouble());
        }
        grafico->addSeries(serie);
      }
    }
    // The default axes are derived from the series already in the chart, so this has to come after
    // they are added.
    grafico->createDefaultAxes();
    // The cast picks out numeric axes, whose labels then show no decimals. The category axis that
    // bars get horizontally is not a QValueAxis and is passed over.
    for (QAbstractAxis* e : grafico->axes(Qt::Vertical))
      if (auto* v = qobject_cast<QValueAxis*>(e)) v->setLabelFormat(S("%.0f"));
    for (QAbstractAxis* e : grafico->axes(Qt::Horizontal))
      if (auto* v = qobject_cast<QValueAxis*>(e)) v->setLabelFormat(S("%.0f"));
  }
  // The view takes ownership of the new chart and releases the old one to the caller, so the old
  // one is deleted here, after the swap. Deleting it earlier would leave the view holding a
  // destroyed chart.
  QChart* viejo = chrtGrafic->chart();
  chrtGrafic->setChart(grafico);
  delete viejo;
}

// Gives the report a picture of a constant 640 by 360 pixels whatever the window's size, by
// resizing the live view for a moment and then putting its frame, limits and size back.
QImage TfrmEstadisticaBase::ImagenGrafico() {
  const QSize antes = chrtGrafic->size();
  const QFrame::Shape borde = chrtGrafic->frameShape();
  const QSize minimo = chrtGrafic->minimumSize(), maximo = chrtGrafic->maximumSize();
  chrtGrafic->setFrameShape(QFrame::NoFrame);
  chrtGrafic->setFixedSize(640, 360);
  const QImage imagen = GraficoABitmap(chrtGrafic).toImage();
  // The limits go back before the size because setFixedSize set both to 640 by 360. With them
  // still in place, resizing to a former 900 by 300 would be clamped to 640 by 360.
  chrtGrafic->setMinimumSize(minimo);
  chrtGrafic->setMaximumSize(maximo);
  chrtGrafic->resize(antes);
  chrtGrafic->setFrameShape(borde);
  return imagen;
}

// Prints what the dataset holds now, without querying again. The steps depend on each other: the
// data source is registered, the template loaded and the variables set before Preparar builds the
// pages.
void TfrmEstadisticaBase::btnImprimirClick() {
  // The call can arrive without a click on the button, so a hidden or disabled button also blocks
  // it here.
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  if (!cdsEstadistica->Active()) return;
  try {
    TRelojEspera reloj;
    TfrxReport informe;
    TfrxClientDataSetSource fuente(S("fdsEstadistica"), cdsEstadistica);
    informe.RegistrarDatos(&fuente);
    informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + Plantilla());
    VariablesInforme(informe);
    // The picture goes to the template as a variable: the settings row is never touched.
    informe.SetVariable(S("Grafic"), ImagenGrafico());
    // The translation is attached to this report only when no general hook is installed, leaving
    // an installed one in charge.
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    TfrxPreparedReport paginas = informe.Preparar();
    // The prepared pages are moved into the preview, since the report and its data source are
    // locals that end with this block.
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- two-year comparison --------------------------------------------------------------------------

TfrmEstadistica_Ventas::TfrmEstadistica_Ventas(QWidget* owner) : TfrmEstadisticaBase(owner) {
  setWindowTitle(_("Estadística de las Ventas (anuales)"));
  cdsEstadistica->SetCommandText(SqlEstadistica());
  CamposEstadistica(cdsEstadistica, true);

  auto* capas = new QVBoxLayout(Cuerpo());
  capas->addLayout(CrearFiltrosAnos(cmbAno1, cmbAno2));
  capas->addWidget(gridEstadistica, 1);
  auto* totales = new QHBoxLayout;
  lblAFecha = new QLabel(Cuerpo());
  lblAFecha->setObjectName(S("lblAFecha"));
  txtVentasAFecha_1 = new QLineEdit(Cuerpo());
  txtVentasAFecha_1->setObjectName(S("txtVentasAFecha_1"));
  txtVentasAFecha_2 = new QLineEdit(Cuerpo());
  txtVentasAFecha_2->setObjectName(S("txtVentasAFecha_2"));
  txtPorcentaje = new QLineEdit(Cuerpo());
  txtPorcentaje->setObjectName(S("txtPorcentaje"));
  for (QLineEdit* e : {txtVentasAFecha_1, txtVentasAFecha_2, txtPorcentaje}) {
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
  }
  // RefrescarDades colours this box through the palette, and the Window colour is painted only
  // when the widget fills its own background.
  txtPorcentaje->setAutoFillBackground(true);
  totales->addWidget(lblAFecha);
  totales->addWidget(txtVentasAFecha_1);
  totales->addWidget(txtVentasAFecha_2);
  totales->addWidget(new QLabel(S("%"), Cuerpo()));
  totales->addWidget(txtPorcentaje);
  totales->addStretch(1);
  capas->addLayout(totales);
  capas->addWidget(chrtGrafic, 1);
  // Connected after the combos have been filled and the shop chosen, so building the window starts
  // no query.
  for (QComboBox* c : {cmbAno1, cmbAno2, cmbOptica}) AlCambiar(c, [this] { RefrescarDades(); });
}

void TfrmEstadistica_Ventas::FormCreate() {
  TfrmEstadisticaBase::FormCreate();
  const int ano = HoyEstadisticas().year();
  // The previous year goes first and the current one second, so in 2025 the window opens comparing
  // 2024 with 2025. The change is silent, hence the explicit refresh below.
  ElegirAnos(cmbAno1, ano - 1, cmbAno2, ano);
  RefrescarDades();
}

// Runs the query twice: over whole calendar years for the grid and chart, and over the year to
// date for the boxes between them. Both use the same years and shop.
void TfrmEstadistica_Ventas::RefrescarDades() {
  if (suspendido_) return;
  TRelojEspera reloj;
  const int a1 = Ano(cmbAno1), a2 = Ano(cmbAno2);
  const QVariant optica = Clave(cmbOptica);
  // Closed before the parameters change, so that Open runs the query again with the new ones.
  cdsEstadistica->Close();
  ParametrosEstadistica(cdsEstadistica, QDate(a1, 1, 1), QDate(a1, 12, 31), QDate(a2, 1, 1), QDate(a2, 12, 31), optica);
  cdsEstadistica->Open();
  MostrarEnRejilla(gridEstadistica, cdsEstadistica,
                   ColumnasDosAnos(_("Dtos."), {{"Diferencia", _("Diferencia"), S(",0")},
                                                {"DiferenciaPorcentaje", S("%"), {}}}),
                   {"UNIDADES_1", "DTO_PVP_1", "PVP_1", "Beneficio_1", "Diferencia", "UNIDADES_2", "DTO_PVP_2", "PVP_2",
                    "Beneficio_2"});
  // The year's percentage from the two totals, whatever the number of rows.
  gridEstadistica->AnadirResumenPropio(S("DiferenciaPorcentaje"), [this] {
    // Month percentages cannot simply be added. If one month goes from 100 to 200 and another
    // stays at 900, they add up to 100, while the year goes from 1000 to 1100, a tenth more. The
    // rows' amounts are therefore collected and passed on together.
    std::vector<TMesVentas> meses;
    // The grid may ask for this total while the dataset is closed; the list is then empty.
    if (cdsEstadistica->Active()) {
      const int p1 = cdsEstadistica->FieldByName(S("PVP_1"))->Index(), p2 = cdsEstadistica->FieldByName(S("PVP_2"))->Index();
      for (int r = 0; r < cdsEstadistica->RecordCount(); ++r)
        meses.push_back({VariantAMoneda(cdsEstadistica->ValueAt(r, p1)), VariantAMoneda(cdsEstadistica->ValueAt(r, p2))});
    }
    return PorcentajeAnual(meses).ToString(2, QLatin1Char(','));
  });
  gridEstadistica->Modelo()->AlColorear = [this](int fila, int columna, QColor& fondo, QColor& texto) {
    ColorearDiferencia(fila, columna, fondo, texto);
  };

  // The year-to-date totals.
  const QDate hoy = HoyEstadisticas();
  // Both end dates come from the same hoy, so the two years are measured to a matching point. The
  // tooltips below show the dates really used.
  const QDate fin1 = FinAFecha(a1, hoy), fin2 = FinAFecha(a2, hoy);
  // A separate dataset, so the grid keeps its full-year rows. It needs no calculated fields
  // because only the two sales columns are added up.
  TClientDataSet totales;
  totales.SetConnectionName(kConexion);
  totales.SetCommandText(SqlEstadistica());
  ParametrosEstadistica(&totales, QDate(a1, 1, 1), fin1, QDate(a2, 1, 1), fin2, optica);
  totales.Open();
  Money t1, t2;
  for (totales.First(); !totales.Eof(); totales.Next()) {
    t1 += M(totales, "PVP_1");
    t2 += M(totales, "PVP_2");
  }
  txtVentasAFecha_1->setText(TextoNumero(t1.ToDouble(), 'f', 2));
  txtVentasAFecha_2->setText(TextoNumero(t2.ToDouble(), 'f', 2));
  txtVentasAFecha_1->setToolTip(_("Ventas hasta ") + fin1.toString(S("dd/MM/yyyy")));
  txtVentasAFecha_2->setToolTip(_("Ventas hasta ") + fin2.toString(S("dd/MM/yyyy")));
  lblAFecha->setText(_("Total ventas a ") + hoy.toString(S("dd/MM")));
  txtPorcentaje->setText(TextoPorcentajeAFecha(t1, t2));
  // The colours are chosen from the text just written, so the text must be set first.
  const TColores c = ColoresCifra(txtPorcentaje->text());
  QPalette p = txtPorcentaje->palette();
  // Base is the colour of the edit area and Window that of the filled background; setting both
  // keeps the box in one colour.
  p.setColor(QPalette::Base, c.fondo);
  p.setColor(QPalette::Window, c.fondo);
  p.setColor(QPalette::Text, c.texto);
  txtPorcentaje->setPalette(p);
  DibujarGrafico();
}

// Called by the grid's model for its cells. In columns other than the two difference ones it
// returns without touching the colours, so those keep the grid's own.
void TfrmEstadistica_Ventas::ColorearDiferencia(int fila, int columna, QColor& fondo, QColor& texto) const {
  const QString campo = gridEstadistica->CampoDeColumna(columna);
  if (campo.compare(S("Diferencia"), Qt::CaseInsensitive) != 0 && campo.compare(S("DiferenciaPorcentaje"), Qt::CaseInsensitive) != 0)
    return;
  const QVariant v = cdsEstadistica->ValueAt(fila, cdsEstadistica->FieldByName(campo)->Index());
  // ColoresCifra judges a text, so the number is reduced to its sign: -250 is passed as "-", while
  // 0 and 250 are passed as an empty text. The cells thus take their colours from the same
  // function as txtPorcentaje.
  const TColores c = ColoresCifra(v.toLongLong() < 0 ? S("-") : QString());
  fondo = c.fondo;
  texto = c.texto;
}

void TfrmEstadistica_Ventas::VariablesInforme(TfrxReport& informe) {
  // The variable names are the link to the report template and must match it. The visible texts
  // are sent, not the keys, so "(Todas)" prints as such.
  informe.SetVariable(S("ANO_1"), cmbAno1->currentText());
  informe.SetVariable(S("ANO_2"), cmbAno2->currentText());
  informe.SetVariable(S("OPTICA"), cmbOptica->currentText());
}

void TfrmEstadistica_Ventas::DibujarGrafico() { DibujarGraficoAnos(cmbAno1, cmbAno2, false); }

// --- by product, supplier, brand and seller -------------------------------------------------------

TfrmEstadistica::TfrmEstadistica(QWidget* owner) : TfrmEstadisticaBase(owner) {
  setWindowTitle(_("Estadística"));
  cdsEstadistica->SetCommandText(SqlEstadistica());
  CamposEstadistica(cdsEstadistica, false);

  auto* capas = new QVBoxLayout(Cuerpo());
  auto* f = new QGridLayout;
  f->addWidget(new QLabel(_("Óptica"), Cuerpo()), 0, 0);
  f->addWidget(CrearComboOptica(Cuerpo()), 0, 1);
  f->addWidget(new QLabel(_("Primer Año"), Cuerpo()), 0, 2);
  cmbAno1 = CrearComboAno(Cuerpo(), S("cmbAno1"));
  f->addWidget(cmbAno1, 0, 3);
  f->addWidget(new QLabel(_("Segundo Año"), Cuerpo()), 0, 4);
  cmbAno2 = CrearComboAno(Cuerpo(), S("cmbAno2"));
  f->addWidget(cmbAno2, 0, 5);

  cmbAreaComercio = new QComboBox(Cuerpo());
  cmbAreaComercio->setObjectName(S("cmbAreaComercio"));
  cmbAreaComercio->addItem(_("(Todos)"), QVariant());
  if (TClientDataSet* g = dmData ? dmData->Lookup(S("cdsProductosGrupos")) : nullptr; g && g->Active()) {
    const int id = g->FieldByName(S("ID"))->Index(), nombre = g->FieldByName(S("PRG_GRUPO"))->Index();
    // FindField gives null when the list has no such column, and then no group is treated as
    // hidden.
    TField* oculto = g->FindField(S("PRG_OCULTO"));
    for (int r = 0; r < g->RecordCount(); ++r)
      if (!oculto || g->ValueAt(r, oculto->Index()).toInt() == 0) cmbAreaComercio->addItem(g->ValueAt(r, nombre).toString(), g->ValueAt(r, id));
  }
  cmbCategoria = new QComboBox(Cuerpo());
  cmbCategoria->setObjectName(S("cmbCategoria"));
  cmbCategoria->addItem(_("(Todos)"), QVariant());
  f->addWidget(new QLabel(_("Línea de Productos"), Cuerpo()), 1, 0);
  f->addWidget(cmbAreaComercio, 1, 1);
  f->addWidget(new QLabel(_("Categoría"), Cuerpo()), 1, 2);
  f->addWidget(cmbCategoria, 1, 3);
  f->addWidget(new QLabel(_("Empleado"), Cuerpo()), 1, 4);
  cmbEmpleado = CrearComboEmpleado(Cuerpo());
  f->addWidget(cmbEmpleado, 1, 5);

  // Builds one search row and hands the two widgets back through references to the members. The
  // edit spans columns 1 to 4 and the button takes column 5, in line with the combos above.
  auto fila = [&](int r, const QString& titulo, const char* edit, const char* boton, const QString& vacio, QLineEdit*& e,
                  QPushButton*& b) {
    e = new QLineEdit(vacio, Cuerpo());
    e->setObjectName(S(edit));
    e->setReadOnly(true);
    b = new QPushButton(S("..."), Cuerpo());
    b->setObjectName(S(boton));
    f->addWidget(new QLabel(titulo, Cuerpo()), r, 0);
    f->addWidget(e, r, 1, 1, 4);
    f->addWidget(b, r, 5);
  };
  fila(2, _("Proveedor"), "txtProveedor", "btnBuscarProveedor", _("(Todos)"), txtProveedor, btnBuscarProveedor);
  fila(3, _("Marca"), "txtMarca", "btnBuscarMarca", _("(Todas)"), txtMarca, btnBuscarMarca);
  fila(4, _("Producto"), "txtProducto", "btnBuscarProducto", _("(Todos)"), txtProducto, btnBuscarProducto);
  btnBuscarProveedor->setToolTip(_("Seleccionar Proveedor"));
  btnBuscarProducto->setToolTip(_("Seleccionar Producto"));
  btnBuscarMarca->setToolTip(_("Seleccionar Marca"));
  // A search button is enabled only if its service is installed when the window is built; the
  // handlers test again before calling.
  btnBuscarProveedor->setEnabled(bool(Servicios().Compras.ElegirProveedor));
  btnBuscarMarca->setEnabled(bool(Servicios().Compras.ElegirMarcaGrupo));
  btnBuscarProducto->setEnabled(bool(Servicios().Productos.ElegirProducto));
  btnResultados = new QPushButton(_("Buscar Resultado"), Cuerpo());
  btnResultados->setObjectName(S("btnResultados"));
  f->addWidget(btnResultados, 5, 5);
  capas->addLayout(f);
  capas->addWidget(gridEstadistica, 1);
  capas->addWidget(chrtGrafic, 1);

  // The activated signal comes from the user's choice alone, so selecting an entry from code does
  // not rebuild the categories.
  connect(cmbAreaComercio, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { cmbAreaComercioClick(); }); });
  connect(btnBuscarProveedor, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnBuscarProveedorClick(); }); });
  connect(btnBuscarMarca, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnBuscarMarcaClick(); }); });
  connect(btnBuscarProducto, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnBuscarProductoClick(); }); });
  connect(btnResultados, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnResultadosClick(); }); });
}

void TfrmEstadistica::FormCreate() {
  TfrmEstadisticaBase::FormCreate();
  const int ano = HoyEstadisticas().year();
  // Here the current year goes first, the reverse of the yearly comparison. No refresh follows, so
  // the grid stays empty and printing does nothing until a search is run.
  ElegirAnos(cmbAno1, ano, cmbAno2, ano - 1);
}

void TfrmEstadistica::cmbAreaComercioClick() {
  // The old categories are dropped before any early return, so a category of the previous line can
  // never remain selected as a filter.
  cmbCategoria->clear();
  cmbCategoria->addItem(_("(Todos)"), QVariant());
  const QVariant grupo = Clave(cmbAreaComercio);
  TClientDataSet* s = dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr;
  if (grupo.isNull() || !s || !s->Active()) return;
  // The filter is set on a clone because the subgroup list belongs to the data module; filtering
  // it directly would hide rows from its other users.
  TClientDataSet clon;
  clon.CloneCursor(s);
  clon.SetFilter(S("PRS_PRG_ID = %1").arg(grupo.toLongLong()));
  clon.SetFiltered(true);
  const int id = clon.FieldByName(S("ID"))->Index(), nombre = clon.FieldByName(S("PRS_SUBGRUPO"))->Index();
  for (int r = 0; r < clon.RecordCount(); ++r) cmbCategoria->addItem(clon.ValueAt(r, nombre).toString(), clon.ValueAt(r, id));
}

void TfrmEstadistica::btnBuscarProveedorClick() {
  if (!Servicios().Compras.ElegirProveedor) return;
  // The guarded pointer turns null if the window is destroyed before the answer arrives, and the
  // callback then does nothing.
  QPointer<TfrmEstadistica> yo(this);
  Servicios().Compras.ElegirProveedor(this, [yo](qint64 id, const QString& texto) {
    if (!yo) return;
    // The key is kept for btnResultadosClick and the text is what the user sees and the report
    // prints, so the two must change together.
    yo->TagProveedor = id;
    yo->txtProveedor->setText(texto);
  });
}

void TfrmEstadistica::btnBuscarMarcaClick() {
  if (!Servicios().Compras.ElegirMarcaGrupo) return;
  QPointer<TfrmEstadistica> yo(this);
  // The brands of the chosen line of products (the list shows one group at a time).
  const QVariant grupo = Clave(cmbAreaComercio);
  // Zero is sent when no line of products is chosen.
  Servicios().Compras.ElegirMarcaGrupo(this, grupo.isValid() && !grupo.isNull() ? grupo.toInt() : 0,
                                       [yo](qint64 id, const QString& texto) {
                                         if (!yo) return;
                                         yo->TagMarca = id;
                                         yo->txtMarca->setText(texto);
                                       });
}

void TfrmEstadistica::btnBuscarProductoClick() {
  if (!Servicios().Productos.ElegirProducto) return;
  QPointer<TfrmEstadistica> yo(this);
  Servicios().Productos.ElegirProducto(this, [yo](qint64 id, const QString& texto) {
    if (!yo) return;
    yo->TagProducto = id;
    yo->txtProducto->setText(texto);
  });
}

// Gathers the filters and runs the query. Combos give their key through Clave, while the searched
// ones come from the Tag fields, where 0 stands for nothing chosen and is sent as null.
void TfrmEstadistica::btnResultadosClick() {
  TRelojEspera reloj;
  const int a1 = Ano(cmbAno1), a2 = Ano(cmbAno2);
  auto tag = [](qint64 t) { return t ? QVariant(t) : QVariant(); };
  cdsEstadistica->Close();
  ParametrosEstadistica(cdsEstadistica, QDate(a1, 1, 1), QDate(a1, 12, 31), QDate(a2, 1, 1), QDate(a2, 12, 31),
                        Clave(cmbOptica), Clave(cmbEmpleado), Clave(cmbAreaComercio), Clave(cmbCategoria), tag(TagProveedor),
                        tag(TagMarca), tag(TagProducto));
  cdsEstadistica->Open();
  MostrarEnRejilla(gridEstadistica, cdsEstadistica, ColumnasDosAnos(_("Dtos")),
                   {"UNIDADES_1", "PVP_1", "Beneficio_1", "UNIDADES_2", "PVP_2", "Beneficio_2"});
  DibujarGrafico();
}

void TfrmEstadistica::VariablesInforme(TfrxReport& informe) {
  informe.SetVariable(S("ANO_1"), cmbAno1->currentText());
  informe.SetVariable(S("ANO_2"), cmbAno2->currentText());
  informe.SetVariable(S("PROVEEDOR"), txtProveedor->text());
  informe.SetVariable(S("GRUPO"), cmbAreaComercio->currentText());
  informe.SetVariable(S("SUBGRUPO"), cmbCategoria->currentText());
}

// Bars here, where the yearly comparison draws the same four series as lines.
void TfrmEstadistica::DibujarGrafico() { DibujarGraficoAnos(cmbAno1, cmbAno2, true); }

// --- one seller by day ----------------------------------------------------------------------------

TfrmEsadisticas_Ventas_Mensuales::TfrmEsadisticas_Ventas_Mensuales(QWidget* owner) : TfrmEstadisticaBase(owner) {
  setWindowTitle(_("Estadística por Vendedor"));
  cdsEstadistica->AddCalcField(S("Beneficios"), TFieldType::ftMoney);
  cdsEstadistica->AddCalcField(S("Dia"), TFieldType::ftInteger);
  // Dia exists for the chart, which uses it as the horizontal position; the grid shows the full
  // date instead.
  cdsEstadistica->OnCalcFields = [](TClientDataSet& d) {
    d.FieldByName(S("Beneficios"))->SetAsMoney(Beneficio(M(d, "PVP"), M(d, "PVO"), M(d, "DTO_PVO")));
    d.FieldByName(S("Dia"))->SetAsInteger(d.FieldByName(S("VTA_FECHA"))->AsDate().day());
  };
  auto* capas = new QVBoxLayout(Cuerpo());
  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new QLabel(_("Óptica"), Cuerpo()));
  filtros->addWidget(CrearComboOptica(Cuerpo()), 1);
  filtros->addWidget(new QLabel(_("Periodo : Desde"), Cuerpo()));
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(S("datDesde"));
  filtros->addWidget(datDesde);
  filtros->addWidget(new QLabel(_("Hasta"), Cuerpo()));
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(S("datHasta"));
  filtros->addWidget(datHasta);
  filtros->addWidget(new QLabel(_("Empleado"), Cuerpo()));
  cmbEmpleado = CrearComboEmpleado(Cuerpo());
  filtros->addWidget(cmbEmpleado, 1);
  capas->addLayout(filtros);
  capas->addWidget(gridEstadistica, 1);
  capas->addWidget(chrtGrafic, 1);
  // Date and combo changes both lead to RefrescarDades. The dates are connected by hand below
  // because AlCambiar accepts only combos, so the suspendido_ test is repeated there.
  for (QComboBox* c : {cmbOptica, cmbEmpleado}) AlCambiar(c, [this] { RefrescarDades(); });
  for (TWzDataAvancat* d : {datDesde, datHasta})
    connect(d, &QDateEdit::dateChanged, this, [this] {
      if (!suspendido_) EjecutarProtegido([this] { RefrescarDades(); });
    });
}

void TfrmEsadisticas_Ventas_Mensuales::FormCreate() {
  TfrmEstadisticaBase::FormCreate();
  {
    // The inner block matters: the flag is restored at its closing brace, and the refresh after it
    // would return at once if it were still set.
    QScopedValueRollback<bool> suspender(suspendido_, true);
    const QDate hoy = HoyEstadisticas();
    // The default period is the previous whole month, counted from the first of the current one.
    // On 15 March 2024, primero is 1 March, so the period runs from 1 to 29 February; in January
    // it falls in December of the year before.
    const QDate primero(hoy.year(), hoy.month(), 1);
    datDesde->setDate(primero.addMonths(-1));
    datHasta->setDate(primero.addDays(-1));
  }
  RefrescarDades();
}

void TfrmEsadisticas_Ventas_Mensuales::RefrescarDades() {
  if (suspendido_) return;
  TRelojEspera reloj;
  cdsEstadistica->Close();
  // The SQL text is chosen again on every refresh from what ImputarPorUltimoCobro answers. It must
  // be set before the parameters, which belong to that text. The false argument fetches the
  // connection without opening it.
  cdsEstadistica->SetCommandText(
      SqlEstadisticaVendedor(ImputarPorUltimoCobro(QSqlDatabase::database(kConexion, false))));
  cdsEstadistica->ParamByName(S("DESDE")).SetValue(datDesde->Fecha());
  cdsEstadistica->ParamByName(S("HASTA")).SetValue(datHasta->Fecha());
  // This query takes -1 for "all", not the null used with CX_Estadistica.
  cdsEstadistica->ParamByName(S("EMP_ID")).SetValue(ClaveOTodas(Clave(cmbOptica)));
  cdsEstadistica->ParamByName(S("EPL_ID")).SetValue(ClaveOTodas(Clave(cmbEmpleado)));
  cdsEstadistica->Open();
  MostrarEnRejilla(gridEstadistica, cdsEstadistica,
                   {{"VTA_FECHA", _("Fecha"), {}},
                    {"UNIDADES", _("Uds."), {}},
                    {"DESCUENTOS", _("Dtos."), kImporte},
                    {"PVP", _("Ventas"), kImporte},
                    {"Beneficios", _("Beneficios"), kImporte}},
                   {"UNIDADES", "DESCUENTOS", "PVP", "Beneficios"});
  DibujarGrafico();
}

void TfrmEsadisticas_Ventas_Mensuales::VariablesInforme(TfrxReport& informe) {
  informe.SetVariable(S("DESDE"), datDesde->Fecha().toString(S("dd/MM/yyyy")));
  informe.SetVariable(S("HASTA"), datHasta->Fecha().toString(S("dd/MM/yyyy")));
  informe.SetVariable(S("EMPLEADO"), cmbEmpleado->currentText());
}

void TfrmEsadisticas_Ventas_Mensuales::DibujarGrafico() {
  // The class name is required: this method's own name hides the base version that takes
  // arguments.
  TfrmEstadisticaBase::DibujarGrafico(S("Dia"), {S("PVP"), S("Beneficios")}, {_("Ventas"), _("Beneficios")}, false);
}

// --- sales against collections --------------------------------------------------------------------

TfrmEstadistica_Ventas_Cobros::TfrmEstadistica_Ventas_Cobros(QWidget* owner) : TfrmEstadisticaBase(owner) {
  setWindowTitle(_("Estadísticas de Ventas y Cobros"));
  for (const char* c : {"TotalCobros_1", "Beneficios_1", "Ventas_1", "TotalCobros_2", "Beneficios_2", "Ventas_2"})
    cdsEstadistica->AddCalcField(S(c), TFieldType::ftMoney);
  // Collections add COBROS and ACUENTA, so 300 and 50 show as 350. Profit is plain PVP less PVO,
  // without the discount term that the other windows pass to Beneficio. Sales are copied into
  // fields of their own for the grid and chart.
  cdsEstadistica->OnCalcFields = [](TClientDataSet& d) {
    d.FieldByName(S("TotalCobros_1"))->SetAsMoney(M(d, "COBROS_1") + M(d, "ACUENTA_1"));
    d.FieldByName(S("TotalCobros_2"))->SetAsMoney(M(d, "COBROS_2") + M(d, "ACUENTA_2"));
    d.FieldByName(S("Beneficios_1"))->SetAsMoney(M(d, "PVP_1") - M(d, "PVO_1"));
    d.FieldByName(S("Beneficios_2"))->SetAsMoney(M(d, "PVP_2") - M(d, "PVO_2"));
    d.FieldByName(S("Ventas_1"))->SetAsMoney(M(d, "PVP_1"));
    d.FieldByName(S("Ventas_2"))->SetAsMoney(M(d, "PVP_2"));
  };
  auto* capas = new QVBoxLayout(Cuerpo());
  capas->addLayout(CrearFiltrosAnos(cmbAno1, cmbAno2));
  capas->addWidget(gridEstadistica, 1);
  capas->addWidget(chrtGrafic, 1);
  for (QComboBox* c : {cmbAno1, cmbAno2, cmbOptica}) AlCambiar(c, [this] { RefrescarDatos(); });
}

void TfrmEstadistica_Ventas_Cobros::FormCreate() {
  TfrmEstadisticaBase::FormCreate();
  const int ano = HoyEstadisticas().year();
  // The years are set silently, previous first, so the one query comes from the call below.
  ElegirAnos(cmbAno1, ano - 1, cmbAno2, ano);
  RefrescarDatos();
}

void TfrmEstadistica_Ventas_Cobros::RefrescarDatos() {
  if (suspendido_) return;
  TRelojEspera reloj;
  const int a1 = Ano(cmbAno1), a2 = Ano(cmbAno2);
  cdsEstadistica->Close();
  // As in the seller window, the text depends on ImputarPorUltimoCobro and has to be in place
  // before the parameters are filled.
  cdsEstadistica->SetCommandText(SqlVentasCobros(ImputarPorUltimoCobro(QSqlDatabase::database(kConexion, false))));
  cdsEstadistica->ParamByName(S("DESDE_1")).SetValue(QDate(a1, 1, 1));
  cdsEstadistica->ParamByName(S("HASTA_1")).SetValue(QDate(a1, 12, 31));
  cdsEstadistica->ParamByName(S("DESDE_2")).SetValue(QDate(a2, 1, 1));
  cdsEstadistica->ParamByName(S("HASTA_2")).SetValue(QDate(a2, 12, 31));
  cdsEstadistica->ParamByName(S("EMP_ID")).SetValue(ClaveOTodas(Clave(cmbOptica)));
  cdsEstadistica->Open();
  MostrarEnRejilla(gridEstadistica, cdsEstadistica,
                   {{"MES_DESCRIPCION", _("Mes"), {}},
                    {"Ventas_1", _("Ventas"), kImporte},
                    {"TotalCobros_1", _("Cobros"), kImporte},
                    {"Beneficios_1", _("Beneficios"), kImporte},
                    {"Ventas_2", _("Ventas"), kImporte},
                    {"TotalCobros_2", _("Cobros"), kImporte},
                    {"Beneficios_2", _("Beneficios"), kImporte}},
                   {"Ventas_1", "TotalCobros_1", "Beneficios_1", "Ventas_2", "TotalCobros_2", "Beneficios_2"});
  DibujarGrafico();
}

void TfrmEstadistica_Ventas_Cobros::VariablesInforme(TfrxReport& informe) {
  informe.SetVariable(S("ANO_1"), cmbAno1->currentText());
  informe.SetVariable(S("ANO_2"), cmbAno2->currentText());
  informe.SetVariable(S("OPTICA"), cmbOptica->currentText());
}

void TfrmEstadistica_Ventas_Cobros::DibujarGrafico() {
  const QString a1 = cmbAno1->currentText(), a2 = cmbAno2->currentText();
  // Passes its own six series because DibujarGraficoAnos plots the whole-number fields of
  // CX_Estadistica, which this dataset does not declare. Fields and legends again match by
  // position, three for each year.
  TfrmEstadisticaBase::DibujarGrafico(
      S("MES_NUMERO"),
      {S("Ventas_1"), S("TotalCobros_1"), S("Beneficios_1"), S("Ventas_2"), S("TotalCobros_2"), S("Beneficios_2")},
      {_("Ventas") + ' ' + a1, _("Cobros") + ' ' + a1, _("Beneficios") + ' ' + a1, _("Ventas") + ' ' + a2,
       _("Cobros") + ' ' + a2, _("Beneficios") + ' ' + a2},
      false);
}
