/*
 * Checks TLentoraIni, which gives typed access to the workstation's settings on top of TIniFile.
 * Known text is put in a file, or set through the typed methods, and then read back as text,
 * flags, numbers, bytes, ports and label sheets. Much of the weight lies on the difference between
 * an absent key, which gives its default, and a value that cannot be understood, which some
 * readers report as no value. Ini() opens the raw file where a test must see which key was really
 * written.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "frame/data/Globales.h"
#include "frame/data/Lentora_Ini.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
void Escribir(const QString& ruta, const QByteArray& bytes) {
  QFile f(ruta);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
// Labels a failure with section and key, since the loops below go through many keys in one
// statement.
QString S(const TClaveIni& c) { return QString::fromUtf8(c.seccion) + "/" + QString::fromUtf8(c.clave); }
}  // namespace

// The file has just the connection, so apart from Conexion() the values checked here are defaults.
// They define how a new workstation behaves, and changing one changes each installation that never
// set that key.
TEST(IniLentora, FreshWorkstationWithOnlyTheConnection) {
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  Escribir(ruta, "[Conexion]\r\nDriverName=Interbase\r\nDatabase=srv:/datos/optica.fdb\r\nUser_Name=SYSDBA\r\n");
  TLentoraIni ini(ruta);
  EXPECT_EQ(ini.Texto(ClaveIni::Idioma), "es-ES");
  EXPECT_TRUE(ini.Flag(ClaveIni::VerNoticias));
  EXPECT_TRUE(ini.Flag(ClaveIni::PrimeraEjecucion));
  EXPECT_FALSE(ini.Flag(ClaveIni::OcultarMenu));
  EXPECT_FALSE(ini.Flag(ClaveIni::NoCopiaSeguridad));
  EXPECT_EQ(ini.Entero(ClaveIni::IntervaloBloqueoAplicacion), 0);  // never locks
  EXPECT_EQ(ini.Texto(ClaveIni::LoginReplicacion), "");
  EXPECT_EQ(ini.Puerto(ClaveIni::PuertoCajon).tipo, Plataforma::TPuerto::Tipo::Ninguno);
  EXPECT_EQ(ini.Texto(ClaveIni::ColaCajon), "(ninguna)");
  // No drawer bytes configured gives an empty array and not nullopt: nothing to send is no error.
  EXPECT_EQ(ini.BytesCajon(false), QByteArray());
  EXPECT_EQ(ini.Puerto(ClaveIni::PuertoVisor).tipo, Plataforma::TPuerto::Tipo::Ninguno);
  EXPECT_FALSE(ini.Flag(ClaveIni::TicketGenerica));  // receipts through the report
  EXPECT_EQ(ini.Texto(ClaveIni::TicketColaImpresoraWindows), "-");  // the default printer
  EXPECT_EQ(ini.Texto(ClaveIni::PuertoTickets), "PRN");
  // An absent key gives the default even in the strict reading; a key present with bad text does
  // not.
  EXPECT_EQ(ini.EnteroEstricto(ClaveIni::TicketNumColumnas), 40);
  EXPECT_EQ(ini.Bytes(ClaveIni::TicketInicializacion), QByteArray());
  EXPECT_EQ(ini.EtiquetaPredeterminada(), TamanoEtiqueta::Pequena);
  EXPECT_EQ(ini.DireccionCamaraIP(), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(ini.Carpeta(ClaveIni::PratsDirectorio), "C:");
  EXPECT_EQ(ini.Carpeta(ClaveIni::OpsysDirectorio), "C:");
  EXPECT_EQ(ini.Carpeta(ClaveIni::HoyalogDirectorio), "");
  EXPECT_TRUE(ini.ZizaDuvo().endsWith("Dezude Duved/ZizaDuvo/ZizaDuvo.exe"));
  // Conexion() hands over the whole section in file order, so Database, the second line, is at
  // index 1.
  const auto conexion = ini.Conexion();
  ASSERT_EQ(conexion.size(), 3);
  EXPECT_EQ(conexion[1], qMakePair(QString("Database"), QString("srv:/datos/optica.fdb")));
}

TEST(IniLentora, EveryKeyReadsUnderItsNameInTheFile) {
  // The names as the file spells them, in other case, each with a value that is not its default.
  QTemporaryDir dir;
  const QString ruta = dir.filePath("Lentora.ini");
  // Giving each key something other than its default matters: a misspelled name in the code would
  // fall back to the default, and the test would otherwise pass.
  Escribir(ruta,
           "[VARIOS]\nidioma=gl\nocultarmenu=1\nno copia seguridad=1\n"
           "[noticias]\nver=0\n[replicacion]\nlogin=tienda2\n"
           "[otros]\nprimeraejecucion=0\nintervalobloqueoaplicacion=15\nzizaduvo=/opt/zd/ZizaDuvo\njpeg_qualitat=30\n"
           "[visor]\nport=com2\ninicializacion=4,1,74\n"
           "[calaix]\nport=lpt1\ncola=Caja\npuertos com por hardware=1\n"
           "[tickets]\ngenerica=1\nimpresora windows=1\ncola impresora windows=TM20\nport=com4\n"
           "puertos com por hardware=1\nnum_columnas=42\ninicializacion=27,64\nfinalizacion=10,27,109\n"
           "[etiquetas]\npor_defecto=Etiqueta Grande (52x21)\n"
           "[maquinaria]\nbiomicroscopia=/img/bio\nfondoocular=/img/fondo\ntopografia=/img/topo\n"
           "[prats online]\ndirectorio=/p\nfichero_importacion=/p/import.imp\nfichero_exportacion=/p/export.imp\n"
           "[hoyalog]\ndirectorio=/h\n[hispanolab]\ndirectorio=/hl\n[opsys]\ndirectorio=/o\n");
  TLentoraIni ini(ruta);
  struct Caso {
    TClaveIni clave;
    const char* valor;
  } textos[] = {
      {ClaveIni::Idioma, "gl"},
      {ClaveIni::LoginReplicacion, "tienda2"},
      {ClaveIni::JpegQualitat, "30"},
      {ClaveIni::PuertoVisor, "com2"},
      {ClaveIni::PuertoCajon, "lpt1"},
      {ClaveIni::ColaCajon, "Caja"},
      {ClaveIni::TicketColaImpresoraWindows, "TM20"},
      {ClaveIni::PuertoTickets, "com4"},
      {ClaveIni::EtiquetaPorDefecto, "Etiqueta Grande (52x21)"},
      {ClaveIni::Biomicroscopia, "/img/bio"},
      {ClaveIni::FondoOcular, "/img/fondo"},
      {ClaveIni::Topografia, "/img/topo"},
      {ClaveIni::PratsDirectorio, "/p"},
      {ClaveIni::PratsFicheroImportacion, "/p/import.imp"},
      {ClaveIni::PratsFicheroExportacion, "/p/export.imp"},
      {ClaveIni::HoyalogDirectorio, "/h"},
      {ClaveIni::HispanolabDirectorio, "/hl"},
      {ClaveIni::OpsysDirectorio, "/o"},
  };
  for (const auto& c : textos) EXPECT_EQ(ini.Texto(c.clave), c.valor) << S(c.clave).toStdString();
  struct CasoFlag {
    TClaveIni clave;
    bool valor;
  } flags[] = {
      {ClaveIni::OcultarMenu, true},      {ClaveIni::NoCopiaSeguridad, true},   {ClaveIni::VerNoticias, false},
      {ClaveIni::PrimeraEjecucion, false}, {ClaveIni::ComHardwareCajon, true}, {ClaveIni::TicketGenerica, true},
      {ClaveIni::TicketImpresoraWindows, true}, {ClaveIni::ComHardwareTickets, true},
  };
  for (const auto& c : flags) EXPECT_EQ(ini.Flag(c.clave), c.valor) << S(c.clave).toStdString();
  EXPECT_EQ(ini.Entero(ClaveIni::IntervaloBloqueoAplicacion), 15);
  EXPECT_EQ(ini.Entero(ClaveIni::TicketNumColumnas), 42);
  // A path set in the file is returned as written, in place of the default that ends in
  // ZizaDuvo.exe.
  EXPECT_EQ(ini.ZizaDuvo(), "/opt/zd/ZizaDuvo");
  // The lists are decimal in the file: 4,1,74 becomes the bytes 04 01 4A.
  EXPECT_EQ(ini.Bytes(ClaveIni::InicializacionVisor), QByteArray("\x04\x01\x4A"));
  EXPECT_EQ(ini.Bytes(ClaveIni::TicketInicializacion), QByteArray("\x1B\x40"));
  EXPECT_EQ(ini.Bytes(ClaveIni::TicketFinalizacion), QByteArray("\x0A\x1B\x6D"));
  // The size is found from the full label text, measures included.
  EXPECT_EQ(ini.EtiquetaPredeterminada(), TamanoEtiqueta::Grande);
}

TEST(IniLentora, FormsOfValues) {
  // An empty optional means that the list is wrong, an empty array that it has no bytes. Items
  // must lie between 0 and 255, so one 256 or -1 spoils the whole list; here -1 is not the "not in
  // use" mark of the drawer keys.
  struct CasoBytes {
    const char* texto;
    std::optional<QByteArray> bytes;
  } listas[] = {
      {"27,112,48", QByteArray("\x1B\x70\x30")},
      {"27,,112,", QByteArray("\x1B\x70")},  // empty items skipped
      {" 27 , 112", QByteArray("\x1B\x70")},
      {"", QByteArray()},
      {"0,255", QByteArray("\x00\xFF", 2)},
      {"27,abc", std::nullopt},
      {"256", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const auto& c : listas) EXPECT_EQ(TLentoraIni::ListaBytes(c.texto), c.bytes) << c.texto;

  struct CasoComillas {
    // The quotes around a path are removed when it is stored. The third case lacks the closing
    // one, so its last character is the "o" of "fondo" and must stay.
    const char *texto, *guardado;
  } carpetas[] = {
      {"\"C:\\Archivos de programa\\Opsys\"", "C:\\Archivos de programa\\Opsys"},
      {"/datos/fondo", "/datos/fondo"},
      {"\"/datos/fondo", "/datos/fondo"},  // only a closing quote is removed, never a letter
      {"", ""},
  };
  QTemporaryDir dir;
  // The file does not exist yet; the first SetCarpeta creates it and later ones replace the same
  // key.
  TLentoraIni ini(dir.filePath("Lentora.ini"));
  for (const auto& c : carpetas) {
    ASSERT_TRUE(ini.SetCarpeta(ClaveIni::Topografia, c.texto));
    EXPECT_EQ(ini.Carpeta(ClaveIni::Topografia), c.guardado) << c.texto;
  }

  // The two readings part on text that is no number: "abc" gives the default 40 in Entero but no
  // value in EnteroEstricto, so a caller can report it. A key present but empty counts as bad too.
  // Blanks around a number do no harm.
  struct CasoEntero {
    const char* texto;
    int entero;
    std::optional<int> estricto;
  } enteros[] = {{"48", 48, 48}, {" 32 ", 32, 32}, {"abc", 40, std::nullopt}, {"", 40, std::nullopt}};
  for (const auto& c : enteros) {
    ASSERT_TRUE(ini.SetTexto(ClaveIni::TicketNumColumnas, c.texto));
    EXPECT_EQ(ini.Entero(ClaveIni::TicketNumColumnas), c.entero) << c.texto;
    EXPECT_EQ(ini.EnteroEstricto(ClaveIni::TicketNumColumnas), c.estricto) << c.texto;
  }
  ASSERT_TRUE(ini.SetTexto(ClaveIni::VerNoticias, "si"));  // any text but "1" is off
  EXPECT_FALSE(ini.Flag(ClaveIni::VerNoticias));
}

TEST(IniLentora, CashDrawerBytesPortAndQueue) {
  QTemporaryDir dir;
  TLentoraIni ini(dir.filePath("Lentora.ini"));
  // Twelve values: only ten are kept.
  ASSERT_TRUE(ini.SetBytesCajon("1,2,3,4,5,6,7,8,9,10,11,12"));
  EXPECT_EQ(ini.BytesCajon(false), QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A"));
  // Values are stored one per key from Caracter_0, so the tenth lands in Caracter_9 and the
  // eleventh is dropped.
  EXPECT_EQ(ini.Ini().ReadString("Calaix", "Caracter_9"), "10");
  EXPECT_FALSE(ini.Ini().ValueExists("Calaix", "Caracter_10"));
  // A shorter list marks the rest not in use: no stale byte is sent.
  ASSERT_TRUE(ini.SetBytesCajon("27,112,48"));
  EXPECT_EQ(ini.BytesCajon(false), QByteArray("\x1B\x70\x30"));
  EXPECT_EQ(ini.Ini().ReadString("Calaix", "Caracter_3"), "-1");
  // The list is checked as a whole before writing; otherwise the valid 27 would already have been
  // stored when "x" was met.
  EXPECT_FALSE(ini.SetBytesCajon("27,x"));
  EXPECT_EQ(ini.BytesCajon(false), QByteArray("\x1B\x70\x30"));  // unchanged

  // To a port up to the first key not in use; to a queue every key in use.
  ASSERT_TRUE(ini.Ini().WriteString("Calaix", "Caracter_1", "-1"));
  EXPECT_EQ(ini.BytesCajon(false), QByteArray("\x1B"));
  EXPECT_EQ(ini.BytesCajon(true), QByteArray("\x1B\x30"));
  // Caracter_5 lies beyond the -1 where a port would stop, and still makes the result nullopt: a
  // bad value counts even when its byte would not be sent.
  ASSERT_TRUE(ini.Ini().WriteString("Calaix", "Caracter_5", "x"));
  EXPECT_EQ(ini.BytesCajon(false), std::nullopt);

  // The drawer has one way out, so setting the queue resets the port and setting the port resets
  // the queue. The marks differ by a letter, "(ninguno)" for the port and "(ninguna)" for the
  // queue.
  ASSERT_TRUE(ini.SetColaCajon("Caja"));
  EXPECT_EQ(ini.Texto(ClaveIni::PuertoCajon), "(ninguno)");
  ASSERT_TRUE(ini.SetPuertoCajon("com2"));
  EXPECT_EQ(ini.Texto(ClaveIni::ColaCajon), "(ninguna)");
  // COM ports count from 1 and the ttyS devices from 0, so com2 is ttyS1 when the file names no
  // device of its own.
  EXPECT_EQ(ini.Puerto(ClaveIni::PuertoCajon).dispositivo, "/dev/ttyS1");

  // One setter writes both flags as opposites, so a receipt never has both ways chosen after it.
  ASSERT_TRUE(ini.SetTicketGenerica(true));
  EXPECT_FALSE(ini.Flag(ClaveIni::TicketImpresoraWindows));
  ASSERT_TRUE(ini.SetTicketGenerica(false));
  EXPECT_TRUE(ini.Flag(ClaveIni::TicketImpresoraWindows));
}

TEST(IniLentora, LabelSheetsAndCamera) {
  QTemporaryDir dir;
  TLentoraIni ini(dir.filePath("Lentora.ini"));
  struct Caso {
    TamanoEtiqueta tamano;
    // In the order compared below: rows, columns, top, bottom, left and right margins, then paper
    // width and height. The file is still empty, so these are the built-in sheets; Pequena, for
    // one, has 13 rows of 5, or 65 labels.
    std::array<int, 8> valores;
  } casos[] = {
      {TamanoEtiqueta::MiniA, {27, 7, 13, 15, 8, 8, 210, 297}},
      {TamanoEtiqueta::MiniB, {16, 6, 18, 18, 18, 18, 210, 297}},
      {TamanoEtiqueta::Pequena, {13, 5, 12, 11, 10, 10, 210, 297}},
      {TamanoEtiqueta::Grande, {14, 4, 2, 0, 0, 0, 210, 297}},
  };
  for (const auto& c : casos) {
    const THojaEtiquetas h = ini.HojaEtiquetas(c.tamano);
    EXPECT_EQ((std::array<int, 8>{h.filas, h.columnas, h.margenSuperior, h.margenInferior, h.margenIzquierdo,
                                  h.margenDerecho, h.anchoPapel, h.altoPapel}),
              c.valores);
  }
  // A sheet's key is made from the size and the datum, and that spelling is what existing files
  // contain. A change to either part would make stored measures fall back to the defaults.
  EXPECT_EQ(TLentoraIni::ClaveHoja(TamanoEtiqueta::MiniA, DatoHoja::NumFilas), "Mini-A Num Filas");
  EXPECT_EQ(TLentoraIni::ClaveHoja(TamanoEtiqueta::Pequena, DatoHoja::MargenIzquierdo), "Pequena Margen Izquierdo");
  EXPECT_EQ(TLentoraIni::ClaveHoja(TamanoEtiqueta::Grande, DatoHoja::AltoPapel), "Grande Alto Papel");
  ASSERT_TRUE(ini.SetDatoHoja(TamanoEtiqueta::Grande, DatoHoja::NumFilas, "12"));
  // The text is stored without a check, and the reading ignores it: the top margin stays at its
  // default of 2, while the valid 12 rows take effect.
  ASSERT_TRUE(ini.SetDatoHoja(TamanoEtiqueta::Grande, DatoHoja::MargenSuperior, "abc"));  // as typed
  EXPECT_EQ(ini.HojaEtiquetas(TamanoEtiqueta::Grande).filas, 12);
  EXPECT_EQ(ini.HojaEtiquetas(TamanoEtiqueta::Grande).margenSuperior, 2);
  EXPECT_EQ(ini.Ini().ReadString("Etiquetas", "Grande Num Filas"), "12");

  // The small "p" is enough to match no size. The result is then empty and not Pequena, which is
  // given when the key is absent.
  ASSERT_TRUE(ini.SetTexto(ClaveIni::EtiquetaPorDefecto, "Etiqueta pequeña (38x21)"));  // compared exactly
  EXPECT_EQ(ini.EtiquetaPredeterminada(), std::nullopt);

  ASSERT_TRUE(ini.SetDireccionCamaraIP({192, 168, 1, 20}));
  EXPECT_EQ(ini.DireccionCamaraIP(), (std::array<int, 4>{192, 168, 1, 20}));
  // The keys count from 1 and the array from 0, so the last number, at index 3, is stored under
  // "Direccion IP 4".
  EXPECT_EQ(ini.Ini().ReadString("Camara IP", "Direccion IP 4"), "20");
}

TEST(IniLentora, PathFollowsFicheroIni) {
  QTemporaryDir dir;
  // FicheroIni is shared by the whole test program, so its value is kept here and put back at the
  // end.
  const QString anterior = FicheroIni;
  FicheroIni = dir.filePath("Puesto.ini");
  // Built without a path, TLentoraIni takes the one in FicheroIni. The check goes through a
  // separate TIniFile, to prove which file was written.
  ASSERT_TRUE(TLentoraIni().SetTexto(ClaveIni::Idioma, "pt"));
  EXPECT_EQ(TIniFile(dir.filePath("Puesto.ini")).ReadString("Varios", "Idioma"), "pt");
  // With the global empty, the path falls back to one ending in Lentora.ini; only the path is
  // asked for, so no file is written there.
  FicheroIni.clear();
  EXPECT_TRUE(TLentoraIni().Ruta().endsWith("/Lentora.ini"));
  FicheroIni = anterior;
}
