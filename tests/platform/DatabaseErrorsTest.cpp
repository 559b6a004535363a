// The database's English, as SQLite and PostgreSQL word it, told in Portuguese with the text kept.

#include "platform/db/DatabaseErrors.h"

#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// The table pairs the two databases' wordings of a fault with one sentence. Names taken from
// PostgreSQL are expected in upper case, so "vexor_pec.nao_existe" is told as
// VEXOR_PEC.NAO_EXISTE, but the word quoted from a syntax error keeps its case: "where" stays
// "where".
TEST(DatabaseErrors, EachKindGetsItsSentenceAndKeepsTheDatabasesText) {
    const struct Case {
        // The raw message, with PostgreSQL's "ERROR:  " prefix and its HINT or LINE lines where it
        // has them.
        const char* database;
        // Only this prefix is compared. Where it holds a name, as in (PK_ANIMAL), it also proves
        // that the name was found in the raw text.
        const char* sentence; // the beginning of what plant people read
    } cases[] = {
        {"parser stack overflow", "O comando SQL tem expressões encadeadas demais"},
        {"Expression tree is too large (maximum depth 1000)",
         "O comando SQL tem uma expressão grande demais"},
        {"ERROR:  stack depth limit exceeded\nHINT:  Increase the configuration parameter",
         "O comando SQL tem uma expressão grande demais"},
        {"unrecognized token: \"\x01\"",
         "O comando SQL contém um caractere que o banco de dados não reconhece"},
        {"ERROR:  invalid byte sequence for encoding \"UTF8\": 0x00",
         "O comando SQL contém um caractere que o banco de dados não reconhece"},
        {"attempt to write a readonly database (/var/lib/pcr1/planta.db)",
         "O comando tenta gravar num banco de dados aberto somente para leitura"},
        {"ERROR:  cannot execute nextval() in a read-only transaction",
         "O comando tenta gravar num banco de dados aberto somente para leitura"},
        {"ERROR:  schema \"vexor\" does not exist\nLINE 1: SELECT COUNT(*) AS \"N\" FROM vexor.config_vexor",
         "O banco de dados não tem o esquema VEXOR:"},
        {"no such table: VEXOR_PEC.NAO_EXISTE", "A tabela ou visão VEXOR_PEC.NAO_EXISTE não existe"},
        {"ERROR:  relation \"vexor_pec.nao_existe\" does not exist",
         "A tabela ou visão VEXOR_PEC.NAO_EXISTE não existe"},
        {"no such column: NAO_EXISTE", "A coluna NAO_EXISTE não existe"},
        {"ERROR:  column \"nao_existe\" does not exist", "A coluna NAO_EXISTE não existe"},
        {"no such function: NAO_EXISTE", "A função NAO_EXISTE não existe"},
        {"near \"FROM\": syntax error", "O comando SQL tem um erro de escrita perto de \"FROM\""},
        {"ERROR:  syntax error at or near \"where\"",
         "O comando SQL tem um erro de escrita perto de \"where\""},
        {"incomplete input", "O comando SQL termina antes do fim"},
        {"UNIQUE constraint failed: VEXOR_PEC.ANIMAL.ID",
         "Já existe um registro com a mesma chave (VEXOR_PEC.ANIMAL.ID)"},
        {"ERROR:  duplicate key value violates unique constraint \"pk_animal\"",
         "Já existe um registro com a mesma chave (PK_ANIMAL)"},
        {"NOT NULL constraint failed: VEXOR_PEC.ANIMAL.NOME", "O campo VEXOR_PEC.ANIMAL.NOME é obrigatório"},
        {"ERROR:  null value in column \"nome\" of relation \"animal\" violates not-null constraint",
         "O campo NOME é obrigatório"},
        {"FOREIGN KEY constraint failed", "O registro aponta para um cadastro que não existe"},
        {"ERROR:  permission denied for schema vexor_pec", "O usuário do banco de dados não tem permissão"},
        {"string or blob too big", "Um texto ou valor é grande demais"},
    };
    for (const Case& c : cases) {
        // Decoded as UTF-8, like the accented sentences below, so both sides of each comparison
        // are built the same way.
        const QString database = QString::fromUtf8(c.database);
        SCOPED_TRACE(c.database);
        const QString told = db::explainDatabaseError(database);
        EXPECT_TRUE(told.startsWith(QString::fromUtf8(c.sentence))) << told.toStdString();
        // The raw text must close the message: "incomplete input" ends as "(detalhe do banco de
        // dados: incomplete input)". It is trimmed at both ends only, so inner line breaks stay.
        EXPECT_TRUE(told.endsWith(QStringLiteral("(detalhe do banco de dados: ") + database.trimmed() +
                                  QLatin1Char(')')))
            << told.toStdString();
        // An explained message still carries the English text in its detail, so a second pass
        // could match it again and nest another detail; it must return its input.
        EXPECT_EQ(db::explainDatabaseError(told), told) << "told once, not twice";
    }
}

// No sentence and no detail may be added to these: an Oracle-style message, a text already in
// Portuguese, a PostgreSQL error whose "ERROR:" prefix alone must not count as a match, and an
// empty text, which stays empty.
TEST(DatabaseErrors, TextsItDoesNotKnowPassUnchanged) {
    for (const char* t : {"ORA-01722: número inválido: 'abc'", "Banco de dados ocupado por outro processo",
                          "ERROR:  canceling statement due to lock timeout", ""}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(db::explainDatabaseError(QString::fromUtf8(t)), QString::fromUtf8(t));
    }
}

} // namespace
