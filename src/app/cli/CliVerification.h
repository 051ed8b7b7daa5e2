#pragma once
// What verify and inspect --json share: the trusted keys (--keys), the
// verification of a file, and its lines in English.

#include "uImageKind.h"
#include "uVerifyView.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TCertificateStore;
class TTrustStore2;

// Adds --keys DIR.
void AddKeysOption(QCommandLineParser& parser);
// The test root key from TK_PK.bin in --keys, else in the program's folder.
void LoadTrustedKeys(const QCommandLineParser& parser, TCertificateStore& store);
// The built-in generation-2 roots, with the root and link certificates of
// --keys when it is given; what the folder held that could not be used is
// told on stderr, once. Shared by every file of the command.
std::unique_ptr<TTrustStore2> LoadTrustStore2(const QCommandLineParser& parser, const QString& command);

// A card image or VU download of either generation, part by part; roots2
// null: the built-in generation-2 roots.
views::TVerification VerifyImage(const std::vector<std::uint8_t>& bytes, const TImage& image, TCertificateStore& store,
                                 const TTrustStore2* roots2 = nullptr);

// One line per certificate, part and problem ("SUBJECT: VERDICT"), then the verdict line.
QStringList VerificationLines(const views::TVerification& verification);
