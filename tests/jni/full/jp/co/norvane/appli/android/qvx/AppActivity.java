package jp.co.norvane.appli.android.qvx;

import velmont.jnitest.CallLog;
import velmont.jnitest.NativeLoader;

/** Stand-in for the app's activity: records every bridge call and answers from the call log. */
public class AppActivity {
    public static native void onMessageBoxResult(int result);

    public static void showAlertDialog(String title, String message, String first, String second) {
        CallLog.record("showAlertDialog", title, message, first, second);
    }

    public static void copyText(String text) {
        if ("throw".equals(text)) throw new IllegalStateException("clipboard unavailable");
        CallLog.record("copyText", text);
    }

    public static void vibrateShort() { CallLog.record("vibrateShort"); }
    public static void vibrateMiddle() { CallLog.record("vibrateMiddle"); }
    public static void vibrateLong() { CallLog.record("vibrateLong"); }
    public static void vibrateVeryLong() { CallLog.record("vibrateVeryLong"); }
    public static void vibrateShortOnContinue() { CallLog.record("vibrateShortOnContinue"); }
    public static void vibrateLongOnContinue() { CallLog.record("vibrateLongOnContinue"); }

    public static String getUUID() {
        CallLog.record("getUUID");
        return CallLog.answer("getUUID", "");
    }

    public static String getEncodedUUID() {
        CallLog.record("getEncodedUUID");
        return CallLog.answer("getEncodedUUID", "");
    }

    /** The user pressed a button: the answer comes from the Java UI thread. */
    public static void answer(final int result) throws InterruptedException {
        NativeLoader.runOnOtherThread(() -> onMessageBoxResult(result));
    }
}
