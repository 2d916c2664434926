package jp.ombrel.app.android.util;

import velmont.jnitest.CallLog;

/** Stand-in for the device-information utility class. */
public class UtilityAndroid {
    public static String getDeviceName() {
        CallLog.record("getDeviceName");
        return CallLog.answer("getDeviceName", "");
    }

    public static String getOSVersion() {
        CallLog.record("getOSVersion");
        return CallLog.answer("getOSVersion", "");
    }
}
