#pragma once
// A folder's tests are one program, compiled a few sources at a time as one
// unit: each test class registers itself under its source's name, and the
// program's first argument names the one to run. The precompiled header
// includes this after Qt Test, so that a test's own QTEST_MAIN line
// registers its class instead of defining a main of its own.
#include <QtTest/QtTest>

namespace TestBundle {

using Run = int (*)(int argc, char** argv);
// Always true, so that a static's initialiser can register.
bool Register(const char* sourceFile, Run run);

}  // namespace TestBundle

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
// What Qt Test's own mains do, run when the class is picked.
#define QUORVEN_REGISTER_TEST(TestObject, Application)                                  \
  static const bool TestObject##Registered = TestBundle::Register(__FILE__, [](int argc, char** argv) { \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                  \
    Application app(argc, argv);                                                        \
    app.setAttribute(Qt::AA_Use96Dpi, true);                                            \
    TestObject tc;                                                                      \
    QTEST_SET_MAIN_SOURCE_PATH                                                          \
    return QTest::qExec(&tc, argc, argv);                                               \
  });
#define QTEST_MAIN(TestObject) QUORVEN_REGISTER_TEST(TestObject, QApplication)
#define QTEST_GUILESS_MAIN(TestObject) QUORVEN_REGISTER_TEST(TestObject, QCoreApplication)
