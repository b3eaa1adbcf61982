// String constants that need escapes in the listing: control characters,
// quotes and backslashes, NUL, Latin-1 and other non-ASCII characters, and
// a character outside the Basic Multilingual Plane. Each string is also
// printed as code points, so the output stays ASCII.
public class Escapes {
    static final String FIELD = "field\t\"value\"\n\u00e9";

    static void dump(String s) {
        StringBuilder sb = new StringBuilder();
        sb.append(s.length()).append(':');
        for (int i = 0; i < s.length(); i++)
            sb.append(' ').append((int) s.charAt(i));
        System.out.println(sb);
    }

    public static void main(String[] args) {
        String[] strings = {
            "tab\there",
            "line\nbreak\r\nwindows",
            "form\ffeed\bback",
            "double \"quotes\" and 'single'",
            "back\\slash \\n not a newline",
            "slash / and semicolon ; and colon :",
            "caf\u00e9 \u20ac5 na\u00efve \u00fc\u00df \u00ff\u0100",
            "nul\u0000inside",
            "control \u0001\u001f\u007f",
            "astral \ud83d\ude00 smile",
            "",
            " leading and trailing ",
        };
        for (String s : strings)
            dump(s);
        dump(FIELD);
        char[] chars = {'\t', '\'', '"', '\\', '\u00e9', '\u20ac', '\u0000', '\uffff'};
        for (char c : chars)
            System.out.print((int) c + " ");
        System.out.println();
        System.out.println("concatenated: " + "x\ty".length() + " " + ("\u20ac" + "\u00e9").length());
    }
}
