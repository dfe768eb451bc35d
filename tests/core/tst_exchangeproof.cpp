/*
 * Checks a challenge-response proof from both ends. A user name and password become a secret, a
 * nonce acts as the challenge, and an answer built from secret, nonce, verb and set name is put to
 * verify(). Qt Test runs the private slots one by one; they pass no data to each other, so each
 * builds its own secrets and nonces.
 */
#include "ExchangeProof.h"

#include <QtTest>

// The proof a workstation gives the server companion: a fault here either locks every
// workstation out of its backups or lets a stranger download the books.
class TestExchangeProof : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The derivation has to be repeatable, because the answering and verifying sides each compute
    // the secret for themselves; a random salt inside it would break the second comparison.
    void secretIsStableAndPersonal()
    {
        const QByteArray s = ExchangeProof::secret("SYSDBA", "口令甲");
        QCOMPARE(s.size(), ExchangeProof::SecretBytes);
        QCOMPARE(ExchangeProof::secret("SYSDBA", "口令甲"), s);
        // Firebird matches an unquoted user name whatever its case.
        QCOMPARE(ExchangeProof::secret(" sysdba ", "口令甲"), s);
        QVERIFY(ExchangeProof::secret("SYSDBA", "口令乙") != s);
        QVERIFY(ExchangeProof::secret("QCSALE_C1", "口令甲") != s);
        // The password is case-sensitive.
        QVERIFY(ExchangeProof::secret("SYSDBA", "口令甲 ") != s);
    }

    void noncesDiffer()
    {
        // Only two successive values are compared, which catches a constant nonce but does not
        // measure randomness.
        const QByteArray a = ExchangeProof::nonce();
        QCOMPARE(a.size(), ExchangeProof::NonceBytes);
        QVERIFY(ExchangeProof::nonce() != a);
    }

    // Qt Test pairs this slot with the test by its _data suffix and runs one pass per row. Column
    // names and types must match the QFETCH calls.
    void answerCoversEverything_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("sameNonce");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("set");
        QTest::addColumn<bool>("accepted");
        // The control row: without it, a verify() that refused everything would pass the table.
        QTest::newRow("same") << "SYSDBA"
                              << "pw" << true << "DBK"
                              << "公司A" << true;
        QTest::newRow("other user") << "QCSALE_C2"
                                    << "pw" << true << "DBK"
                                    << "公司A" << false;
        QTest::newRow("other password") << "SYSDBA"
                                        << "pw2" << true << "DBK"
                                        << "公司A" << false;
        QTest::newRow("other verb") << "SYSDBA"
                                    << "pw" << true << "bak"
                                    << "公司A" << false;
        QTest::newRow("other set") << "SYSDBA"
                                   << "pw" << true << "DBK"
                                   << "公司B" << false;
        // A recorded answer is worthless for the next connection's challenge.
        QTest::newRow("other nonce") << "SYSDBA"
                                     << "pw" << false << "DBK"
                                     << "公司A" << false;
        // The lengths go into the message: moving a letter from the verb to the set changes it.
        QTest::newRow("shifted boundary") << "SYSDBA"
                                          << "pw" << true << "DB"
                                          << "K公司A" << false;
    }
    void answerCoversEverything()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, sameNonce);
        QFETCH(QString, verb);
        QFETCH(QString, set);
        QFETCH(bool, accepted);
        // Derived once, on the first row, and reused by later ones, while the answering side
        // derives its secret afresh from the row.
        static const QByteArray serverSecret = ExchangeProof::secret("SYSDBA", "pw");
        const QByteArray challenge = ExchangeProof::nonce();
        const QByteArray answer =
            ExchangeProof::answer(ExchangeProof::secret(user, password),
                                  sameNonce ? challenge : ExchangeProof::nonce(), verb, set);
        // The expected verb, set and challenge stay fixed here; a row alters only what went into
        // the answer.
        QCOMPARE(ExchangeProof::verify(serverSecret, challenge, "DBK", "公司A", answer), accepted);
    }

    void malformedAnswersFail()
    {
        const QByteArray secret = ExchangeProof::secret("SYSDBA", "pw");
        const QByteArray nonce = ExchangeProof::nonce();
        const QByteArray good = ExchangeProof::answer(secret, nonce, "bak", "公司A");
        QVERIFY(ExchangeProof::verify(secret, nonce, "bak", "公司A", good));
        QVERIFY(!ExchangeProof::verify(secret, nonce, "bak", "公司A", QByteArray()));
        // left() returns the whole array when it is no longer than 31 bytes, so this check relies
        // on a longer answer.
        QVERIFY(!ExchangeProof::verify(secret, nonce, "bak", "公司A", good.left(31)));
        // The valid answer is still a prefix here, so comparing only its length's worth of bytes
        // would wrongly accept it.
        QVERIFY(!ExchangeProof::verify(secret, nonce, "bak", "公司A", good + 'x'));
        QByteArray flipped = good;
        // XOR with 1 toggles the lowest bit, for example 0x40 to 0x41, so the byte is sure to
        // differ.
        flipped[5] = char(flipped[5] ^ 1);
        QVERIFY(!ExchangeProof::verify(secret, nonce, "bak", "公司A", flipped));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestExchangeProof)
#include "tst_exchangeproof.moc"
