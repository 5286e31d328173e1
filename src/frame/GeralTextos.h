#pragma once
// Text, number, date, CPF/CNPJ helpers, amounts in words and EAN-13 bar codes: one part of the shared
// object's helpers (TGeral derives from it).
//
// Dates are typed day/month/year with "/", numbers with the decimal comma and no group separator.
// A masked date edit may give its empty text as "  /  /    " or, from Qt, "//": a date is empty only
// when none of its digit positions holds anything.

#include "Dinheiro.h"

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

class TGeral;
class QObject;

// A colour as the original stores it: red in the low byte, then green, then blue.
using TColor = quint32;

class TGeralTextos {
public:
    virtual ~TGeralTextos() = default;

    // ---- Dates and times
    // `Data` (dd/mm/yyyy) plus `Dias` days as "yyyy-MM-dd"; EConvertError when it is no date.
    QString FormataData(const QString &Data, int Dias) const;
    // The one reading of a typed date (dd/mm/yyyy, or a two-digit year in the 50-year window around
    // the current year), years 1900 to 2100 only; an invalid QDate for an empty text or no date.
    // Every window that checks a date with VerificaData reads its value with this.
    QDate TextoParaData(const QString &Data) const;
    // True for a date; an empty date is true only when `NuloEErrro` is false. Never raises.
    bool VerificaData(const QString &Data, bool NuloEErrro) const;
    // The same for a time of day (hh:mm or hh:mm:ss).
    bool VerificaHora(const QString &Hora, bool NuloEErrro) const;
    // False for a whole number or for no date; `NuloEErrro` does not change the result.
    bool VerificaDataImportacao(const QString &Data, bool NuloEErrro) const;
    // Whole months between two moments, in either order (31/01 to 29/02 is 0).
    int MesEntreDatas(const QDateTime &DataInicial, const QDateTime &DataFinal) const;
    // Age in whole years on the server's current date, by the calendar.
    int VerificaIdade(const QDate &dataNasc);
    // "yyyy-mm-ddThh:mm:ss" and the workstation's offset from UTC ("-03:00").
    QString DateTimeToUTC(const QDateTime &Data) const;
    // The same with the zone's bias in minutes (UTC = local + bias) and whether daylight time is in force.
    static QString DateTimeToUTC(const QDateTime &Data, int Bias, bool HorarioDeVerao);
    // The server's current date and time with the offset: "2024-05-06T07:08:09-03:00".
    QString UTC();

    // ---- Tax numbers
    bool CheckCPF(const QString &cpf) const;
    bool CheckCNPJ(const QString &cnpj) const;
    // Positional: "12345678901" -> "123.456.789-01"; shorter texts give shorter pieces.
    QString FormataCPF(const QString &CPF) const;
    QString FormataCNPJ(const QString &CNPJ) const;

    // ---- Text
    // The digits of `Texto` ("" when none).
    QString RetornaNumeros(const QString &Texto) const;
    // The digits of `Texto`, or eleven zeros when none.
    QString ApenasNumeros(const QString &Texto) const;
    // Pads with `Caractere` up to `Qtd` (right or left), then keeps the first `Qtd` characters.
    QString CompletaString(const QString &texto, int Qtd, QChar Caractere, bool Direita) const;
    // Accented letters to plain ones; with `aLimExt` the special characters (blanks too) are deleted.
    // Not a path sanitiser: apply it to a base name only.
    QString TrocaCaracterEspecial(const QString &aTexto, bool aLimExt) const;
    QString RemoveAcento(const QString &Str) const;
    // Blanks around and leading zeros removed, keeping the last character ("000" -> "0").
    QString RemoveZeros(const QString &S) const;
    // Column `Coluna` (from 1) of a separated line, without double quotes; past the end, the last one.
    QString RetornaColunaCSV(const QString &Texto, const QString &Separador, int Coluna) const;
    bool ValidarEmail(const QString &email) const;
    static QVariant IIF(bool Condicao, const QVariant &RetornoTrue, const QVariant &RetornoFalse);

    // ---- Numbers
    bool VerificaFloat(const QString &S) const;
    bool VerificaInt(const QString &S) const;
    // Format(`Formato`, vl) (%f, %n, %m, %g, %e with width and precision), then every group separator
    // removed and the decimal comma made a dot: "%n" of 1234567,89 gives "1234567.89".
    QString FormataMoeda(const QString &Formato, double vl) const;
    // "R$ 1.234,56" -> 1234.56; EConvertError when it is no number.
    double ConverteMoedaStr(const QString &valor) const;

    // ---- Amounts in words
    QString valorPorExtenso(double vlr) const;
    QString valorPorExtenso(Dinheiro vlr) const;
    QString Extenso(double Valor, bool Moeda, int Tipo) const;
    QString Extenso(Dinheiro Valor, bool Moeda, int Tipo) const;

    // ---- EAN-13
    // Check digit of a digit string (weights 1 and 3); EConvertError for a character that is no digit.
    QString Digito(const QString &cdBarra) const;
    // The 95 modules ("1" dark) of a 13-digit code; EConvertError for a malformed code.
    QString ModulosEAN13(const QString &CodBarras) const;
    // Draws the symbol with its digits on `Imagem` (a null image becomes 115 x 45); EConvertError
    // for a malformed code, with nothing drawn.
    void GeraBarrasEAN13(const QString &CodBarras, QImage &Imagem) const;

    // ---- Colours, processes, identifiers, objects, variants
    // Each of red, green and blue grown by `Factor` (rounded half to even, clamped to 0..255).
    static TColor IncColor(TColor MyColor, double Factor);
    static QColor CorDe(TColor c);
    // A running process whose executable (full path or file name) is `NomeExe`, without regard to case.
    bool ProcessoExiste(const QString &NomeExe) const;
    QString GerarGuid() const;
    // "Name=value" for each property of `Obj` whose value is not blank, in declaration order.
    QStringList ObjectToString(const QObject *Obj) const;
    // 8-bit text (Windows-1252) of a variant: "" for Null, "[a|b]" for a list.
    QByteArray VarStrNull(const QVariant &V) const;
    QByteArray VarArrayToStr(const QVariant &vArray) const;
    // A character scrambler with keys from the caller (not encryption: never for secrets). Its
    // output is kept bit for bit, as texts scrambled elsewhere rely on it.
    QString EncryptSTR(const QString &InString, int StartKey, int MultKey, int AddKey) const;
    QString DecryptSTR(const QString &InString, int StartKey, int MultKey, int AddKey) const;

protected:
    TGeral &geral();
    const TGeral &geral() const;

private:
    int anoAtual() const;
};
