package jp.co.norvane.appli.android.qvx;

import velmont.jnitest.CallLog;
import velmont.jnitest.NativeLoader;

/**
 * An activity that lacks the message box, the clipboard and the device id, and whose short
 * vibration has another signature: the bridge must find nothing to call and stay quiet.
 */
public class AppActivity {
    public static native void onMessageBoxResult(int result);

    public static void showAlertDialog(String title, String message) { CallLog.record("wrong showAlertDialog"); }

    public static int vibrateShort() {
        CallLog.record("wrong vibrateShort");
        return 0;
    }

    public static void vibrateLong() { CallLog.record("vibrateLong"); }

    public static void answer(final int result) throws InterruptedException {
        NativeLoader.runOnOtherThread(() -> onMessageBoxResult(result));
    }
}
