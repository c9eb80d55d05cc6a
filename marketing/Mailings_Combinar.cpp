/*
 * Gathers the recipients of a mailing with one statement and writes each one's values over the
 * bracketed fields of a letter. The column list, the statement and the merge fields are tied
 * together by column name alone, which lets ComprobarCamposCarta judge the fields before a query
 * is opened. AbrirDatosCarta opens the rows, and CombinarCarta then merges the current one.
 * Merging uses up the placeholders, so each recipient needs a document that still has them.
 */
#include "marketing/Mailings_Combinar.h"

#include <QTextCursor>
#include <QTextDocument>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "platform/Errores.h"

namespace Mailings {

namespace {
// Takes the bytes as Latin-1, so it suits plain ASCII names; an accented letter stored as UTF-8
// would come out as two characters.
QString S(const char* t) { return QString::fromLatin1(t); }

// A date part as text, as a letter writes it ("3", not "03").
QString Parte(const char* parte, const char* columna, const char* alias, int ancho) {
  // `extract` gives a number, which is why the text has no leading zero. `ancho` must hold the
  // longest value, 2 for days and months and 4 for years, since Firebird raises an error instead
  // of cutting the text. A null date gives a null part.
  return QStringLiteral("cast(extract(%1 from %2) as varchar(%3)) as %4")
      .arg(S(parte), S(columna))
      .arg(ancho)
      .arg(S(alias));
}
}  // namespace

const QStringList& ColumnasDatosCarta() {
  // These are the result names of SqlDatosCarta, kept by hand: a column added to or dropped from
  // one must be changed in the other too, or ComprobarCamposCarta would refuse a field that can be
  // filled or let through one that cannot.
  static const QStringList kColumnas = {
      S("ID"),
      S("CLI_NOMBRE"),
      S("CLI_APELLIDOS"),
      S("CLI_DIRECCION"),
      S("CLI_POBLACION"),
      S("CLI_CP"),
      S("CLI_PROVINCIA"),
      S("CLI_PAIS"),
      S("CLI_TRATAMIENTO"),
      S("CLI_EMAIL"),
      S("CLI_TELF1"),
      S("CLI_MOVIL"),
      S("CLI_MOVIL_CLAVE"),
      S("CLI_FECHA_NAC_DIA"),
      S("CLI_FECHA_NAC_MES"),
      S("CLI_FECHA_NAC_ANO"),
      S("OPT_PROXIMA_VISITA_DIA"),
      S("OPT_PROXIMA_VISITA_MES"),
      S("OPT_PROXIMA_VISITA_ANO"),
      S("QUE_PROXIMA_VISITA_DIA"),
      S("QUE_PROXIMA_VISITA_MES"),
      S("QUE_PROXIMA_VISITA_ANO"),
      S("CFG_INTERVALO_OPTOMETRIAS"),
      S("CFG_INTERVALO_QUERATOMETRIAS"),
      S("EMP_NOMBRE_COMERCIAL"),
      S("EMP_DIRECCION"),
      S("EMP_POBLACION"),
      S("EMP_CODIGO_POSTAL"),
      S("EMP_PROVINCIA"),
      S("EMP_TELF_1"),
      S("EMP_FAX"),
      S("EMP_URL"),
      S("EMP_E_MAIL"),
  };
  return kColumnas;
}

QString SqlDatosCarta() {
  // Plain columns come out under their own name without the table; computed or repeated ones need
  // the alias, since that is the name the merge fields look for.
  const QStringList columnas = {
      S("CL_CLIENTES.ID"),
      S("CL_CLIENTES.CLI_NOMBRE"),
      S("CL_CLIENTES.CLI_APELLIDOS"),
      S("CL_CLIENTES.CLI_DIRECCION"),
      S("CL_CLIENTES.CLI_POBLACION"),
      S("CL_CLIENTES.CLI_CP"),
      S("CL_CLIENTES.CLI_PROVINCIA"),
      S("CL_CLIENTES.CLI_PAIS"),
      S("CL_CLIENTES.CLI_TRATAMIENTO"),
      S("CL_CLIENTES.CLI_EMAIL"),
      S("CL_CLIENTES.CLI_TELF1"),
      S("CL_CLIENTES.CLI_MOVIL"),
      // The number the mailing's SMS go to: the customer's mobile.
      S("CL_CLIENTES.CLI_MOVIL as CLI_MOVIL_CLAVE"),
      Parte("day", "CL_CLIENTES.CLI_FECHA_NAC", "CLI_FECHA_NAC_DIA", 2),
      Parte("month", "CL_CLIENTES.CLI_FECHA_NAC", "CLI_FECHA_NAC_MES", 2),
      Parte("year", "CL_CLIENTES.CLI_FECHA_NAC", "CLI_FECHA_NAC_ANO", 4),
      Parte("day", "CL_OPTOMETRIAS.OPT_PROXIMA_VISITA", "OPT_PROXIMA_VISITA_DIA", 2),
      Parte("month", "CL_OPTOMETRIAS.OPT_PROXIMA_VISITA", "OPT_PROXIMA_VISITA_MES", 2),
      Parte("year", "CL_OPTOMETRIAS.OPT_PROXIMA_VISITA", "OPT_PROXIMA_VISITA_ANO", 4),
      Parte("day", "CL_QUERATOMETRIAS.QUE_PROXIMA_VISITA", "QUE_PROXIMA_VISITA_DIA", 2),
      Parte("month", "CL_QUERATOMETRIAS.QUE_PROXIMA_VISITA", "QUE_PROXIMA_VISITA_MES", 2),
      Parte("year", "CL_QUERATOMETRIAS.QUE_PROXIMA_VISITA", "QUE_PROXIMA_VISITA_ANO", 4),
      // The settings' one row, whatever its key; an interval of any size fits.
      S("cast((select first 1 CFG_INTERVALO_OPTOMETRIAS from AX_CONFIG) as varchar(11)) as CFG_INTERVALO_OPTOMETRIAS"),
      S("cast((select first 1 CFG_INTERVALO_QUERATOMETRIAS from AX_CONFIG) as varchar(11)) as "
        "CFG_INTERVALO_QUERATOMETRIAS"),
      S("AX_EMPRESAS.EMP_NOMBRE_COMERCIAL"),
      S("AX_EMPRESAS.EMP_DIRECCION"),
      S("AX_EMPRESAS.EMP_POBLACION"),
      S("AX_EMPRESAS.EMP_CODIGO_POSTAL"),
      S("AX_EMPRESAS.EMP_PROVINCIA"),
      S("AX_EMPRESAS.EMP_TELF_1"),
      S("AX_EMPRESAS.EMP_FAX"),
      S("AX_EMPRESAS.EMP_URL"),
      S("AX_EMPRESAS.EMP_E_MAIL"),
  };
  // The outer joins keep a recipient who has no examination, and each examination is joined by a
  // single key, so it cannot multiply the rows. MCL_ID settles the order between equal surnames,
  // which keeps it the same from one run to the next.
  return QStringLiteral("select %1\n"
                        "from CL_MAILINGS\n"
                        "     join CL_CLIENTES on CL_CLIENTES.ID = CL_MAILINGS.MCL_CLI_ID\n"
                        "     left outer join AX_EMPRESAS on AX_EMPRESAS.ID = :EMP_ID\n"
                        "     left outer join CL_OPTOMETRIAS on CL_OPTOMETRIAS.ID = %2\n"
                        "     left outer join CL_QUERATOMETRIAS on CL_QUERATOMETRIAS.ID = %3\n"
                        "where CL_MAILINGS.MCL_MAI_ID = :MAI_ID\n"
                        "order by CL_CLIENTES.CLI_APELLIDOS, CL_MAILINGS.MCL_ID")
      .arg(columnas.join(QStringLiteral(",\n       ")), SubconsultaUltimaOptometria(), SubconsultaUltimaQueratometria());
}

QString SubconsultaUltimaOptometria() {
  // Refers to the CL_CLIENTES row of the statement around it, which must therefore use that table
  // without an alias. It stands where one value is expected, so the procedure may give one row at
  // most.
  return QStringLiteral("(select ULT_OPT.ID from CLI_UltimaOptometria(CL_CLIENTES.ID) ULT_OPT)");
}

QString SubconsultaUltimaQueratometria() {
  // The alias ULT_QUE tells the rows searched here from the CL_QUERATOMETRIAS that the outer
  // statement joins under its own name.
  return QStringLiteral(
      "(select first 1 ULT_QUE.ID from CL_QUERATOMETRIAS ULT_QUE where ULT_QUE.QUE_CLI_ID = CL_CLIENTES.ID "
      "order by ULT_QUE.QUE_FECHA desc nulls last, ULT_QUE.ID desc)");
}

TClientDataSet* AbrirDatosCarta(QObject* owner, qint64 idEmpresa, qint64 idMailing) {
  auto* cds = new TClientDataSet(owner);
  cds->setObjectName(S("cdsDatosCarta"));
  cds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  cds->SetCommandText(SqlDatosCarta());
  cds->ParamByName(S("EMP_ID")).SetValue(idEmpresa);
  cds->ParamByName(S("MAI_ID")).SetValue(idMailing);
  try {
    cds->Open();
  } catch (...) {
    // Without this, each failed attempt would leave a closed dataset hanging from `owner` until
    // the owner itself goes. The exception then carries on unchanged.
    delete cds;
    throw;
  }
  return cds;
}

std::vector<TCampoCarta> CamposCarta(const TClientDataSet& campos) {
  std::vector<TCampoCarta> l;
  if (!campos.Active()) return l;
  const TField* fCampo = campos.FindField(S("MCI_CAMPO"));
  const TField* fSql = campos.FindField(S("MCI_SQL"));
  if (!fCampo || !fSql) return l;
  // The positions are looked up once and the rows read by number, so the list's current row does
  // not move.
  const int iCampo = fCampo->Index(), iSql = fSql->Index();
  for (int r = 0; r < campos.RecordCount(); ++r) {
    const QString campo = campos.ValueAt(r, iCampo).toString();
    if (campo.isEmpty()) continue;
    // Only the column is trimmed. Blanks in a name belong to the placeholder: "Nombre " is
    // searched for as "[Nombre ]".
    l.push_back({campo, campos.ValueAt(r, iSql).toString().trimmed()});
  }
  return l;
}

std::vector<TCampoCarta> CamposCartaDataModule() {
  if (!dmData) return {};
  TClientDataSet* c = dmData->Lookup(S("cdsMailings_CamposImpresion"));
  return c ? CamposCarta(*c) : std::vector<TCampoCarta>{};
}

// A field with an empty column counts as missing too. If "Saldo" is listed twice with unknown
// columns, the result names it once.
QStringList CamposSinColumna(const std::vector<TCampoCarta>& campos, const QStringList& columnas) {
  QStringList faltan;
  for (const TCampoCarta& c : campos)
    if (!columnas.contains(c.columna, Qt::CaseInsensitive) && !faltan.contains(c.campo)) faltan << c.campo;
  return faltan;
}

void ComprobarCamposCarta(const std::vector<TCampoCarta>& campos) {
  // Checked against the fixed list, so no dataset has to be open. Two unknown fields A and B are
  // reported as "[A], [B]".
  const QStringList faltan = CamposSinColumna(campos, ColumnasDatosCarta());
  if (faltan.isEmpty()) return;
  throw ERechazo(_("Los campos de combinación %1 no corresponden a ningún dato de los destinatarios: "
                   "corríjalos antes de enviar las cartas.")
                     .arg(QLatin1Char('[') + faltan.join(QStringLiteral("], [")) + QLatin1Char(']')));
}

QString TextoCampoCarta(const QString& columna, const QVariant& valor) {
  if (columna.compare(S("OPT_PROXIMA_VISITA_MES"), Qt::CaseInsensitive) == 0 ||
      columna.compare(S("QUE_PROXIMA_VISITA_MES"), Qt::CaseInsensitive) == 0) {
    bool ok = false;
    // Read through its text, so a month held as "4" or as the number 4 gives the same name. A null
    // or unreadable month reaches NombreMes as 0.
    const int mes = valor.toString().trimmed().toInt(&ok);
    return NombreMes(ok ? mes : 0);
  }
  return valor.isNull() ? QString() : valor.toString();
}

void CombinarCarta(QTextDocument& doc, const std::vector<TCampoCarta>& campos,
                   const std::function<QVariant(const QString& columna)>& valor) {
  // Each field searches the document from its start. Text brought in by an earlier field is
  // therefore searched again for the later ones, which makes the order of `campos` matter.
  for (const TCampoCarta& c : campos) {
    const QString marcador = QLatin1Char('[') + c.campo + QLatin1Char(']');
    const QString texto = TextoCampoCarta(c.columna, valor(c.columna));
    QTextCursor desde(&doc);
    for (;;) {
      QTextCursor hallado = doc.find(marcador, desde);  // not case-sensitive
      if (hallado.isNull()) break;
      // The format of the placeholder's first character.
      QTextCursor primero(&doc);
      // A cursor's format is that of the character before it, hence the step of one. For a bold
      // placeholder starting at 10 after plain text, position 11 reads bold, while position 10
      // would read plain.
      primero.setPosition(hallado.selectionStart() + 1);
      const QTextCharFormat formato = primero.charFormat();
      // Writes over the selected placeholder; an empty text simply removes it.
      hallado.insertText(texto, formato);
      desde = hallado;  // after the value: a value holding the placeholder is not replaced again
    }
  }
}

void CombinarCarta(QTextDocument& doc, const std::vector<TCampoCarta>& campos, const TClientDataSet& datos) {
  // Compared with the columns really opened, and before the merge: a column found missing halfway
  // would leave the letter with some fields already replaced.
  const QStringList faltan = CamposSinColumna(campos, datos.FieldNames());
  if (!faltan.isEmpty())
    throw ERechazo(_("Los campos de combinación %1 no corresponden a ningún dato de los destinatarios.")
                       .arg(QLatin1Char('[') + faltan.join(QStringLiteral("], [")) + QLatin1Char(']')));
  // The values come from the row `datos` stands on, which the merge does not move; the caller
  // steps from one recipient to the next.
  CombinarCarta(doc, campos, [&datos](const QString& columna) { return datos.FieldByName(columna)->Value(); });
}

}  // namespace Mailings
