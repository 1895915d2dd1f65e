// A parallel port's status lines through the port layer: a USB printer port of the testbed
// whose LPGETSTATUS the test answers as usblp does.
#include "testbed.h"
#include "zarvo/ports/port.h"

#include <gtest/gtest.h>
#include <linux/lp.h>

namespace zarvo::ports {
namespace {

using devices::testing::Testbed;

// Answers LPGETSTATUS with `lines`, as usblp answers with the printer's port status.
class StatusLinesDevice {
public:
    StatusLinesDevice(Testbed& bed, const std::string& devnode) {
        handler_ = umockdev_ioctl_base_new();
        // The handler keeps a plain pointer to this object, so the object must stay at its address
        // for as long as requests can arrive.
        g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
        bed.AttachIoctl(devnode, handler_);
    }
    ~StatusLinesDevice() { g_object_unref(handler_); }

    // Read anew at each request, so the test can change the answer while the port stays open.
    int lines = 0;

private:
    static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
        // Any other request gets ENOTTY, the usual answer of a driver that does not know a
        // request.
        if (umockdev_ioctl_client_get_request(client) != LPGETSTATUS) {
            umockdev_ioctl_client_complete(client, -1, ENOTTY);
            return TRUE;
        }
        GError* failure = nullptr;
        // The request's argument is the address of the caller's int. When it cannot be resolved
        // the caller gets EFAULT, and the GError is freed first.
        UMockdevIoctlData* value = umockdev_ioctl_data_resolve(
            umockdev_ioctl_client_get_arg(client), 0, sizeof(int), &failure);
        if (value == nullptr) {
            g_clear_error(&failure);
            umockdev_ioctl_client_complete(client, -1, EFAULT);
            return TRUE;
        }
        *reinterpret_cast<int*>(value->data) = static_cast<StatusLinesDevice*>(self)->lines;
        // The resolved value is a reference of this function's own, to be released once the int is
        // written.
        g_object_unref(value);
        umockdev_ioctl_client_complete(client, 0, 0);
        return TRUE;
    }

    UMockdevIoctlBase* handler_;
};

TEST(StatusLinesTest, EachLineIsReadAsThePrinterDrivesIt) {
    Testbed bed;
    const std::string printer =
        bed.AddUsbDevice("2-1", devices::testing::ZarvoVendorText(), "0001", "", "", 2, 5);
    bed.AddNode("usbmisc", "lp0", printer, "usb/lp0", "180:0");
    // Declared after the testbed and before the port, so the port is destroyed first, then the
    // handler, and the testbed last.
    StatusLinesDevice device(bed, "/dev/usb/lp0");
    const std::unique_ptr<Port> port = CreateSystemPort();
    ASSERT_TRUE(port->OpenDevice("/dev/usb/lp0", PortAccess::ReadWrite))
        << port->LastFailure().action << " " << port->LastFailure().reason.message();
    struct Case {
        const char* what;
        int lines;
        bool paperOut, selected, error;
    };
    // LP_PERRORP works the other way round: the bit is set while there is no error. So "ready"
    // with it set reads as no error, and "out of paper" without it reads as an error. In the last
    // case the busy and acknowledge bits change none of the three results; the error comes from
    // the missing LP_PERRORP.
    for (const Case& c : {
             Case{"ready", LP_PSELECD | LP_PERRORP, false, true, false},
             Case{"out of paper", LP_POUTPA | LP_PSELECD, true, true, true},
             Case{"off-line", LP_PERRORP, false, false, false},
             Case{"fault, busy and acknowledge lines set", LP_PBUSY | LP_PACK, false, false, true},
         }) {
        device.lines = c.lines;
        StatusLines read;
        ASSERT_TRUE(port->ReadStatusLines(read)) << c.what;
        EXPECT_EQ(read.paperOut, c.paperOut) << c.what;
        EXPECT_EQ(read.selected, c.selected) << c.what;
        EXPECT_EQ(read.error, c.error) << c.what;
        EXPECT_FALSE(port->LastFailure().reason) << c.what;
    }
}

} // namespace
} // namespace zarvo::ports
