/*
 * Applies the interface language, locale, icon theme and main window placement to Qt, mostly as
 * process-wide settings. Translators and the locale filter are kept in static pointers, so a later
 * call replaces or updates what an earlier one installed. The placement is written by a second
 * filter, set on the main window alone, and read back under the same settings key. The application
 * object must exist first, because it owns the translators and the locale filter.
 */
#include "frame/app/Apariencia.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QTranslator>
#include <QWidget>

namespace Apariencia {

namespace {
// Language part of an interface code in lower case: "es-EC" gives "es", and a code without a dash
// such as "ca" comes back whole.
QString Idioma(const QString& codigo) { return codigo.section(u'-', 0, 0).toLower(); }

// Texts of Qt's file dialog that its Spanish catalogue lacks.
class TTextosQtEspanol : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // The texts come from the table in translate, not from a loaded catalogue, so the inherited
  // answer would be that this translator is empty.
  bool isEmpty() const override { return false; }
  // A null string means "not mine": Qt then asks the next translator. That covers both other
  // contexts and texts missing from the table.
  QString translate(const char* contexto, const char* texto, const char*, int) const override {
    if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0) return {};
    static const QHash<QByteArray, QString> textos{{"Folder", QStringLiteral("Carpeta")},
                                                   {"Drive", QStringLiteral("Unidad")},
                                                   {"File", QStringLiteral("Archivo")},
                                                   {"Shortcut", QStringLiteral("Acceso directo")}};
    return textos.value(texto);
  }
};

// Qt's file list dates its files in the system's locale (the machine's, often C); the
// program's own is the default one.
class TFechasFicheros : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& i, int rol) const override {
    // Column 3 of QFileSystemModel is the modification date. The row has to be mapped to the
    // source model before asking for it; other columns and roles pass through unchanged.
    if (rol == Qt::DisplayRole && i.column() == 3)
      if (auto* m = qobject_cast<QFileSystemModel*>(sourceModel()))
        return QLocale().toString(m->lastModified(mapToSource(i)), QLocale::ShortFormat);
    return QIdentityProxyModel::data(i, rol);
  }
};

// Application-wide filter that acts on Polish, which a widget receives before it is first shown.
// Cambiar therefore reaches only windows polished later; those already shown keep their locale.
class TLocaleVentanas : public QObject {
 public:
  TLocaleVentanas(const QLocale& l, QObject* parent) : QObject(parent), locale_(l) {}
  void Cambiar(const QLocale& l) { locale_ = l; }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Polish && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      // WA_SetLocale marks a widget whose locale was set explicitly, and that choice is respected.
      // Setting the window is enough, as its child widgets inherit from it.
      if (w->isWindow() && !w->testAttribute(Qt::WA_SetLocale)) w->setLocale(locale_);
      // A dialog that already has a proxy keeps it. The new proxy is a child of the dialog and
      // goes with it.
      if (auto* d = qobject_cast<QFileDialog*>(w); d && !d->proxyModel()) d->setProxyModel(new TFechasFicheros(d));
    }
    return false;
  }

 private:
  QLocale locale_;
};
TLocaleVentanas* filtroLocale = nullptr;

const QString kPosicion = QStringLiteral("VentanaPrincipal/Posicion");

class TGuardarPosicion : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    // Spontaneous hides come from the window system, for instance on minimising; only a hide made
    // by the program stores the placement.
    if (e->type() == QEvent::Hide && !e->spontaneous())
      QSettings().setValue(kPosicion, static_cast<QWidget*>(o)->saveGeometry());
    return false;
  }
};
}  // namespace

bool CargarTraduccionesQt(const QString& codigo) {
  static QTranslator* qt = nullptr;
  static QTranslator* faltan = nullptr;
  // The old translators go before the new catalogue is tried, so a failed load leaves Qt's own
  // English texts and not the previous language.
  for (QTranslator** t : {&qt, &faltan})
    if (*t) {
      QCoreApplication::removeTranslator(*t);
      delete *t;
      *t = nullptr;
    }
  auto* t = new QTranslator(QCoreApplication::instance());
  const QString nombre = QStringLiteral("qtbase_") + Idioma(codigo);
  const bool ok = t->load(nombre, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
                  t->load(nombre, QStringLiteral("/usr/share/qt6/translations"));
  if (!ok) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  qt = t;
  // Qt asks the translator installed last first, so this one must follow the catalogue; what it
  // does not know falls through to it. Both "es-ES" and "es-EC" get it.
  if (Idioma(codigo) == QLatin1String("es")) {
    faltan = new TTextosQtEspanol(QCoreApplication::instance());
    QCoreApplication::installTranslator(faltan);
  }
  return true;
}

QLocale LocaleInterfaz(const QString& codigo) {
  static const struct {
    const char* codigo;
    QLocale::Language idioma;
    QLocale::Territory territorio;
  } tabla[] = {{"es-ES", QLocale::Spanish, QLocale::Spain},      {"es-EC", QLocale::Spanish, QLocale::Ecuador},
               {"ca", QLocale::Catalan, QLocale::Spain},          {"eu", QLocale::Basque, QLocale::Spain},
               {"gl", QLocale::Galician, QLocale::Spain},         {"pt", QLocale::Portuguese, QLocale::Portugal},
               {"fr", QLocale::French, QLocale::France},          {"en", QLocale::English, QLocale::UnitedKingdom}};
  // The whole code is compared, ignoring case, so "es-EC" gets Ecuador's formats. A code that is
  // not in the table gets Spanish of Spain.
  for (const auto& f : tabla)
    if (codigo.compare(QLatin1String(f.codigo), Qt::CaseInsensitive) == 0) return QLocale(f.idioma, f.territorio);
  return QLocale(QLocale::Spanish, QLocale::Spain);
}

void InstalarLocaleVentanas(const QLocale& locale) {
  // One filter serves the whole run; a second one would handle each Polish event twice.
  if (filtroLocale) return filtroLocale->Cambiar(locale);
  filtroLocale = new TLocaleVentanas(locale, QCoreApplication::instance());
  QCoreApplication::instance()->installEventFilter(filtroLocale);
}

void ConfigurarTemaIconos() {
  QStringList rutas = QIcon::themeSearchPaths();
  for (const QString& r : {QStringLiteral("/usr/share/icons"), QDir::homePath() + QStringLiteral("/.local/share/icons")})
    if (!rutas.contains(r)) rutas << r;
  QIcon::setThemeSearchPaths(rutas);
  // The desktop's theme when it has one; breeze is the theme the program is installed with.
  if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) QIcon::setThemeName(QStringLiteral("breeze"));
  QIcon::setFallbackThemeName(QStringLiteral("breeze"));
}

QIcon IconoTema(const char* nombre) { return QIcon::fromTheme(QString::fromLatin1(nombre)); }

QIcon IconoPrograma() {
  // A pair of glasses, drawn so that no picture file has to travel with the program.
  QIcon icono;
  // Each size is drawn on its own instead of being scaled from one picture. Coordinates are in a
  // 64-unit square: at 16 pixels the scale is 0.25 and the 4.5 pen becomes about 1.1 pixels wide.
  for (int lado : {16, 32, 48, 64, 128}) {
    QPixmap p(lado, lado);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.scale(lado / 64.0, lado / 64.0);
    g.setBrush(QColor(30, 110, 170));
    g.setPen(Qt::NoPen);
    g.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    QPen pen(Qt::white, 4.5);
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(8, 22, 20, 20));
    g.drawEllipse(QRectF(36, 22, 20, 20));
    QPainterPath puente;
    puente.moveTo(28, 30);
    puente.quadTo(32, 25, 36, 30);
    g.drawPath(puente);
    icono.addPixmap(p);
  }
  return icono;
}

void MostrarVentanaPrincipal(QWidget* ventana) {
  const QByteArray posicion = QSettings().value(kPosicion).toByteArray();
  // restoreGeometry returns false for data it cannot use, and the window then opens maximised as
  // on a first run.
  if (!posicion.isEmpty() && ventana->restoreGeometry(posicion)) ventana->show();
  else ventana->showMaximized();
  ventana->installEventFilter(new TGuardarPosicion(ventana));
}

}  // namespace Apariencia
