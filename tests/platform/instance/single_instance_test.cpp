/*
 * Runs SingleInstance over named session-bus connections, each acting as a separate process. The
 * first claim of a service name owns it; later claims report heldByAnother unless they are allowed
 * to replace the owner. askRunningInstance sends a request to the owner, whose handler receives
 * it. The service name joins the process id and the current test's name, so suites sharing one bus
 * never collide, and the fixture disconnects every named connection when it is destroyed.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

#include <memory>
#include <vector>

#include "platform/instance/single_instance.h"
#include "support/dbus_test_client.h"
#include "support/qt_gui_application.h"

namespace tovalune::platform {
namespace {

// Each test owns names of its own: other suites share the test command's session bus.
class SingleInstanceTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::QtGuiApplication::start(); }

    SingleInstanceTest()
    {
        // This only records a failure, so the test goes on and its claims report what happens
        // without a bus.
        if (!QDBusConnection::sessionBus().isConnected())
            ADD_FAILURE() << "no session bus";
    }

    // A connection of its own, like a second process has.
    QDBusConnection connection(const QString& name)
    {
        names_.push_back(name);
        // connectToBus with a distinct name opens a separate connection with its own unique bus
        // name, unlike the shared sessionBus().
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }
    ~SingleInstanceTest() override
    {
        // Runs after the test body's objects are gone, so no SingleInstance still uses a
        // connection when it closes.
        for (const QString& name : names_)
            QDBusConnection::disconnectFromBus(name);
    }

    SingleInstance::Options options(bool replaces = false) const
    {
        // The replacing behavior is off unless a test asks for it.
        return {.serviceName = serviceName_, .replacesPreviousOwner = replaces};
    }

    // For example, process 4242 running TheNameIsFreeOnceTheOwnerIsGone gets the fixed prefix
    // followed by "4242xTheNameIsFreeOnceTheOwnerIsGone".
    const QString serviceName_ = QStringLiteral("io.quorvane.Sorrelkin.Test%1x%2")
                                     .arg(::getpid())
                                     .arg(QString::fromStdString(
                                         testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::vector<QString> names_;
};

TEST_F(SingleInstanceTest, TheSecondStartFindsTheFirstAndAsksItToShowItsMenu)
{
    SingleInstance first(connection(QStringLiteral("first")), options());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::owned) << first.problem();
    std::vector<InstanceRequest> shown;
    first.setRequestHandler([&](InstanceRequest request) { shown.push_back(request); });

    const QDBusConnection secondConnection = connection(QStringLiteral("second"));
    {
        // The losing instance is destroyed before the request is sent, so nothing it held is
        // needed for asking.
        SingleInstance second(secondConnection, options());
        EXPECT_EQ(second.claim(), SingleInstance::Claim::heldByAnother);
    }
    // None means the request was delivered and accepted.
    EXPECT_EQ(askRunningInstance(secondConnection, InstanceRequest::menu, serviceName_), std::nullopt);
    EXPECT_EQ(shown, std::vector<InstanceRequest>{InstanceRequest::menu});
    // The loser's claim changed nothing.
    EXPECT_EQ(QDBusConnection::sessionBus().interface()->serviceOwner(serviceName_).value(),
              QDBusConnection(QStringLiteral("first")).baseService());
}

TEST_F(SingleInstanceTest, OnlyKnownRequestsAreActedUpon)
{
    SingleInstance first(connection(QStringLiteral("first")), options());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::owned) << first.problem();
    int shown = 0;
    first.setRequestHandler([&](InstanceRequest) { ++shown; });

    test::DBusTestClient client;
    // Wrong case, a trailing space, an empty string and arbitrary text: each gets InvalidArgs and
    // never reaches the handler.
    for (const QString& what : {QStringLiteral("Menu"), QStringLiteral("menu "), QStringLiteral(""),
                                QStringLiteral("stations; rm -rf")}) {
        const QDBusMessage reply = client.call(serviceName_, QStringLiteral("/io/quorvane/Sorrelkin"),
                                               QStringLiteral("io.quorvane.Sorrelkin.Instance"),
                                               QStringLiteral("Show"), {what});
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << what.toStdString();
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    EXPECT_EQ(shown, 0);
    const QDBusMessage reply = client.call(serviceName_, QStringLiteral("/io/quorvane/Sorrelkin"),
                                           QStringLiteral("io.quorvane.Sorrelkin.Instance"), QStringLiteral("Show"),
                                           {QStringLiteral("menu")});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(shown, 1);
    // This is the wire name the Show method accepts above.
    EXPECT_EQ(instanceRequestName(InstanceRequest::menu), "menu");
}

TEST_F(SingleInstanceTest, TheNameIsFreeOnceTheOwnerIsGone)
{
    auto first = std::make_unique<SingleInstance>(connection(QStringLiteral("first")), options());
    ASSERT_EQ(first->claim(), SingleInstance::Claim::owned);
    // Destroying the owner releases the name, so the next claim owns it.
    first.reset();
    SingleInstance next(connection(QStringLiteral("next")), options());
    EXPECT_EQ(next.claim(), SingleInstance::Claim::owned);
    // Nobody owns it any more to answer.
    const QDBusConnection asking = connection(QStringLiteral("asking"));
    // Asking a name nobody owns returns a failure description instead of none.
    EXPECT_NE(askRunningInstance(asking, InstanceRequest::menu, serviceName_ + QStringLiteral("Gone")),
              std::nullopt);
}

TEST_F(SingleInstanceTest, ARelaunchTakesTheNameFromAnInstanceStillQuitting)
{
    SingleInstance previous(connection(QStringLiteral("previous")), options());
    ASSERT_EQ(previous.claim(), SingleInstance::Claim::owned);
    // Allowed to replace, the second claim takes the name while the first still holds it; the
    // owner checked below is the relaunched connection.
    SingleInstance relaunched(connection(QStringLiteral("relaunched")), options(true));
    EXPECT_EQ(relaunched.claim(), SingleInstance::Claim::owned) << relaunched.problem();
    const auto owner = QDBusConnection::sessionBus().interface()->serviceOwner(serviceName_);
    EXPECT_EQ(owner.value(), QDBusConnection(QStringLiteral("relaunched")).baseService());
}

TEST_F(SingleInstanceTest, WithoutABusTheProgramRunsUnguarded)
{
    // A connection under a name that was never opened is not connected, so the claim is
    // unavailable and the problem text is filled in.
    SingleInstance instance(QDBusConnection(QStringLiteral("never-connected")), options());
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::unavailable);
    EXPECT_FALSE(instance.problem().empty());
}

}  // namespace
}  // namespace tovalune::platform
