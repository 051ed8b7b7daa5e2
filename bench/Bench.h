#pragma once
// The benchmarks, one per subcommand of pellkit-bench; each returns the exit
// status (0 when it could measure, whether or not its goal was met).

int RunWire(int argc, char** argv);
int RunLatency(int argc, char** argv);
int RunPasses(int argc, char** argv);
int RunCatalogue(int argc, char** argv);
int RunMakeData(int argc, char** argv);
int RunRegister(int argc, char** argv);
int RunViewer(int argc, char** argv);
int RunSignatures(int argc, char** argv);
int RunCompliance(int argc, char** argv);
int RunHistory(int argc, char** argv);
int RunRegisterColumn(int argc, char** argv);
int RunCard(int argc, char** argv);
int RunVu(int argc, char** argv);
int RunInspect(int argc, char** argv);
